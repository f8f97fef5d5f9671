// The game as its rules define it, written out once for the tests: the seven names in order, the
// table of moves and the texts of the dialogue. Nothing here comes from the code under test, so
// that a test that compares the two can catch a slip in either. The unit tests, the process tests
// and the random inputs take their expected answers from here; the golden games are files written
// by hand, and the terminal tests play the examples that the README and the manual show.
#ifndef STATEGAME_TESTS_GAME_RULES_H_
#define STATEGAME_TESTS_GAME_RULES_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace rules

#endif  // STATEGAME_TESTS_GAME_RULES_H_
