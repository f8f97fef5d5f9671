// The console game: one character, moved turn by turn through the state machine by the names the
// player types, until it reaches "lose".
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "state_machine.h"

namespace {

// Closes the message line and pushes it to the player at once; false when it could not be written.
bool endLine() {
  std::cout.put('\n');
  return static_cast<bool>(std::cout.flush());
}

// A game whose messages were lost must not look finished, so this reports why and gives the
// status that main returns.
int outputFailed() {
  const int error = errno;
  std::cerr << "stategame: cannot write to standard output";
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << '\n';
  return 1;
}

}  // namespace

int main() {
  // The C streams are never used, and keeping in step with them costs a call per character read.
  // The tie between cin and cout stays: it puts the prompt on the screen before every read.
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> states(stateNames.begin(), stateNames.end());
  const auto sm = allowedMoves;
  int currentState = 0;

  while (states[currentState] != "lose") {
    std::cout << "You are in the " << states[currentState] << " state....";
    if (!endLine()) return outputFailed();
    std::cout << "\nWhat state would you like to go to? ";

    std::string stateName;
    std::cin >> stateName;
    // The prompt went out through the tie as the read began.
    if (!std::cout) return outputFailed();
    if (!std::cin) {
      // No word will come: close the prompt's line so that the shell starts on a fresh one, and
      // say through the status that the game was not finished.
      if (!endLine()) return outputFailed();
      return 1;
    }

    const int newState = getStateIdFromName(stateName, states);
    if (newState == -1) {
      std::cout << "Sorry " << stateName
                << " does not seem to be a valid state... please try again.";
    } else if (!sm[currentState][newState]) {
      std::cout << "Sorry, you cannot transition from " << states[currentState] << " to "
                << stateName << "... please try again";
    } else {
      currentState = newState;
      continue;
    }
    if (!endLine()) return outputFailed();
  }

  std::cout << "Game Over... goodbye";
  if (!endLine()) return outputFailed();
  return 0;
}
