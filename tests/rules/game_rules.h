// The game as its rules define it, written out once for the tests: the seven names in order, the
// table of moves and the texts of the dialogue. Nothing here comes from the code under test, so
// that a test that compares the two can catch a slip in either. The unit tests, the process tests
// and the random inputs take their expected answers from here; the golden games are files written
// by hand, and the terminal tests play the examples that the README and the manual show.
#ifndef STATEGAME_TESTS_RULES_GAME_RULES_H_
#define STATEGAME_TESTS_RULES_GAME_RULES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

inline constexpr int stateCount = 7;

inline const char* const names[stateCount] = {
    "idle", "walk", "run", "fall", "fight", "lose", "getup",
};

// moves[from][to]: rows are the state the character is in, columns the state asked for.
// clang-format off
inline constexpr bool moves[stateCount][stateCount] = {
    //           idle walk run fall fight lose getup
    /* idle  */ {1,   1,   0,  0,   0,    0,   0},
    /* walk  */ {1,   1,   1,  1,   1,    1,   0},
    /* run   */ {1,   0,   1,  0,   0,    0,   0},
    /* fall  */ {0,   0,   0,  1,   0,    1,   0},
    /* fight */ {1,   0,   1,  0,   1,    1,   0},
    /* lose  */ {1,   1,   1,  1,   1,    1,   1},
    /* getup */ {1,   1,   1,  1,   1,    1,   1},
};
// clang-format on

// Returns the index of the state that `word` names exactly, or -1 when it names none.
inline int find(std::string_view word) {
  for (int i = 0; i < stateCount; ++i) {
    if (word == names[i]) return i;
  }
  return -1;
}

// Returns the index of a state that a test names; a name that is no state fails the test (and
// gives 0, so that the test can go on without reading outside the table).
inline int index(std::string_view name) {
  const int i = find(name);
  if (i != -1) return i;
  ADD_FAILURE() << '"' << name << "\" is not a state";
  return 0;
}

// White space as the game's formatted read knows it: the "C" locale's.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The texts of the dialogue, each as the game writes it. The states that they name (not the word
// as typed) are looked up, so that a misspelt name fails the test that wrote it.
inline std::string stateLine(std::string_view name) {
  return "You are in the " + std::string(names[index(name)]) + " state....\n";
}
inline const std::string prompt = "\nWhat state would you like to go to? ";
inline std::string noSuchState(std::string_view word) {
  return "Sorry " + std::string(word) + " does not seem to be a valid state... please try again.\n";
}
inline std::string moveRefused(std::string_view from, std::string_view word) {
  return "Sorry, you cannot transition from " + std::string(names[index(from)]) + " to " +
         std::string(word) + "... please try again\n";
}
inline const std::string goodbye = "Game Over... goodbye\n";

// What the game writes to standard error when it is given an argument.
inline const std::string usage = "usage: stategame\n";
// How each failure line starts, saying what failed; the C library's text of the cause and a line
// end follow.
inline const std::string startFailed = "stategame: cannot start the game: ";
inline const std::string readFailed = "stategame: cannot read standard input: ";
inline const std::string lookUpFailed = "stategame: cannot look up the word: ";
inline const std::string writeFailed = "stategame: cannot write to standard output: ";
inline const std::string failures[] = {startFailed, readFailed, lookUpFailed, writeFailed};

// The words of an input, as the game's formatted read takes them.
inline std::vector<std::string> wordsOf(std::string_view input) {
  std::vector<std::string> words;
  std::string word;
  for (char c : input) {
    if (!isSpace(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A whole game as the rules play it: each message that the game writes, in order, and its exit
// status.
struct Game {
  std::vector<std::string> messages;
  int status = 1;
  int at = 0;  // the state the character is in at the end

  // Everything written to standard output.
  std::string out() const {
    std::string text;
    for (const std::string& message : messages) text += message;
    return text;
  }
};

// Plays `words`, one a turn, from "idle": the game is over at "lose"; when the words run out
// first, the open prompt line is closed and the status is 1.
inline Game play(const std::vector<std::string>& words) {
  Game game;
  int current = 0;
  for (std::size_t turn = 0;; ++turn) {
    game.at = current;
    if (names[current] == std::string_view("lose")) {
      game.messages.push_back(goodbye);
      game.status = 0;
      return game;
    }
    game.messages.push_back(stateLine(names[current]));
    game.messages.push_back(prompt);
    if (turn == words.size()) {
      game.messages.push_back("\n");
      return game;
    }
    const std::string& word = words[turn];
    const int requested = find(word);
    if (requested == -1) {
      game.messages.push_back(noSuchState(word));
    } else if (!moves[current][requested]) {
      game.messages.push_back(moveRefused(names[current], word));
    } else {
      current = requested;
    }
  }
}

// The fewest words that take the character from `from` to "lose".
inline std::vector<std::string> shortestGame(std::string_view from = "idle") {
  const int start = index(from);
  std::vector<int> cameFrom(stateCount, -2);
  std::vector<int> reached = {start};
  cameFrom[start] = -1;
  for (std::size_t next = 0; next < reached.size(); ++next) {
    const int from = reached[next];
    for (int to = 0; to < stateCount; ++to) {
      if (moves[from][to] && cameFrom[to] == -2) {
        cameFrom[to] = from;
        reached.push_back(to);
      }
    }
  }
  const int lose = index("lose");
  if (cameFrom[lose] == -2) {
    ADD_FAILURE() << "no game reaches lose from " << from;
    return {};
  }
  std::vector<std::string> words;
  for (int at = lose; at != start; at = cameFrom[at]) words.insert(words.begin(), names[at]);
  return words;
}

// The first state that the character may not move to from `from`; every state but "lose" and
// "getup" has one.
inline std::string refusedFrom(std::string_view from) {
  for (int to = 0; to < stateCount; ++to) {
    if (!moves[index(from)][to]) return names[to];
  }
  ADD_FAILURE() << "every move from " << from << " is allowed";
  return names[index(from)];
}

// The words with `between` after each but the last.
inline std::string joined(const std::vector<std::string>& words, std::string_view between) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text.append(i == 0 ? "" : between).append(words[i]);
  return text;
}

// The words as lines of input.
inline std::string lines(const std::vector<std::string>& words) {
  return joined(words, "\n") + "\n";
}

}  // namespace rules

#endif  // STATEGAME_TESTS_RULES_GAME_RULES_H_
