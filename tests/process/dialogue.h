// What the process tests expect the game to write, from the rules (game_rules.h), for the games
// that they play most: the shortest game, and the same left unfinished.
#ifndef STATEGAME_TESTS_PROCESS_DIALOGUE_H_
#define STATEGAME_TESTS_PROCESS_DIALOGUE_H_

#include <string>
#include <vector>

#include "game_rules.h"

// A game that the character finishes in as few moves as the table allows.
inline const std::vector<std::string> shortest = rules::shortestGame();
inline const std::string shortestInput = rules::lines(shortest);
inline const std::string firstTurn = rules::stateLine("idle") + rules::prompt;

// The same words with the last one left out: a game that its input leaves unfinished.
inline std::vector<std::string> allButTheLast(std::vector<std::string> words) {
  words.pop_back();
  return words;
}

// What a game of `words` writes until it would read another word: its dialogue without the line
// end that closes the open prompt line at the end of input.
inline std::string upToTheNextWord(const std::vector<std::string>& words) {
  const rules::Game game = rules::play(words);
  std::string out = game.out();
  if (game.status == 1) out.pop_back();
  return out;
}

#endif  // STATEGAME_TESTS_PROCESS_DIALOGUE_H_
