// The fixed state machine that the game walks: its states, its moves and the lookup of a state
// by name. Nothing here reads input or writes output.
#ifndef STATEGAME_STATE_MACHINE_H_
#define STATEGAME_STATE_MACHINE_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The number of states; both dimensions of the table of moves.
inline constexpr int count = 7;

// The state names in index order: a state's index is its position here, and 0 ("idle") is where
// every game starts.
inline constexpr std::array<std::string_view, count> stateNames = {
    "idle", "walk", "run", "fall", "fight", "lose", "getup",
};

// allowedMoves[from][to] is true when the character may move from state `from` to state `to`.
// clang-format off
inline constexpr std::array<std::array<bool, count>, count> allowedMoves = {{
    //           idle walk run fall fight lose getup
    /* idle  */ {1,   1,   0,  0,   0,    0,   0},
    /* walk  */ {1,   1,   1,  1,   1,    1,   0},
    /* run   */ {1,   0,   1,  0,   0,    0,   0},
    /* fall  */ {0,   0,   0,  1,   0,    1,   0},
    /* fight */ {1,   0,   1,  0,   1,    1,   0},
    /* lose  */ {1,   1,   1,  1,   1,    1,   1},
    /* getup */ {1,   1,   1,  1,   1,    1,   1},
}};
// clang-format on

// A short initializer list leaves the last names empty, and a name given twice would make a state
// that no word can reach.
constexpr bool namesAreDistinctAndNonEmpty() {
  for (int i = 0; i < count; ++i) {
    if (stateNames[i].empty()) return false;
    for (int j = 0; j < i; ++j) {
      if (stateNames[i] == stateNames[j]) return false;
    }
  }
  return true;
}
static_assert(namesAreDistinctAndNonEmpty(), "every state needs a name of its own");

// Asking for the state the character is already in is always accepted; a 0 on the diagonal is a
// slip in the table above.
constexpr bool stayingIsAllowed() {
  for (int i = 0; i < count; ++i) {
    if (!allowedMoves[i][i]) return false;
  }
  return true;
}
static_assert(stayingIsAllowed(), "the diagonal of the table must allow every state");

// Returns the state names in index order, as the list that getStateIdFromName searches.
std::vector<std::string> makeStates();

// Returns the index of stateName in states, or -1 when no entry equals it. Names are compared byte
// for byte: no trimming and no folding of letter case.
int getStateIdFromName(std::string stateName, std::vector<std::string> states);

#endif  // STATEGAME_STATE_MACHINE_H_
