// The fixed state machine that the game walks: its states, its moves and the lookup of a state
// by name. Nothing here reads input or writes output.
#ifndef STATEGAME_STATE_MACHINE_H_
#define STATEGAME_STATE_MACHINE_H_

#include <array>
#include <string>
#include <vector>

// The number of states; both dimensions of the table of moves.
constexpr int count = 7;

// The state names in index order: a state's index is its position here, and 0 ("idle") is where
// every game starts.
extern const std::array<const char*, count> stateNames;

// allowedMoves[from][to] is true when the character may move from state `from` to state `to`.
extern const std::array<std::array<bool, count>, count> allowedMoves;

// Returns the index of stateName in states, or -1 when no entry equals it. Names are compared byte
// for byte: no trimming and no folding of letter case.
int getStateIdFromName(std::string stateName, std::vector<std::string> states);

#endif  // STATEGAME_STATE_MACHINE_H_
