#include "state_machine.h"

#include <cstddef>

constexpr std::array<const char*, count> stateNames = {
    "idle", "walk", "run", "fall", "fight", "lose", "getup",
};

// Rows are the state the character is in, columns the state asked for.
// clang-format off
constexpr std::array<std::array<bool, count>, count> allowedMoves = {{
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

namespace {

// A short initializer list would leave the last names null.
constexpr bool everyStateNamed() {
  for (const char* name : stateNames) {
    if (name == nullptr) return false;
  }
  return true;
}
static_assert(everyStateNamed(), "every state needs a name");

// Asking for the state the character is already in is always accepted; a 0 on the diagonal is a
// slip in the table above.
constexpr bool stayingAllowed() {
  for (int i = 0; i < count; ++i) {
    if (!allowedMoves[i][i]) return false;
  }
  return true;
}
static_assert(stayingAllowed(), "the diagonal of the table must allow every state");

}  // namespace

int getStateIdFromName(std::string stateName, std::vector<std::string> states) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == stateName) return static_cast<int>(i);
  }
  return -1;
}
