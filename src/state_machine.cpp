/*
 * Copies the fixed state names into a list and searches it linearly.
 */
#include "state_machine.h"

#include <cstddef>

std::vector<std::string> makeStates() { return {stateNames.begin(), stateNames.end()}; }

int getStateIdFromName(std::string stateName, std::vector<std::string> states) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    // The first match wins: "run" gives 2.
    if (states[i] == stateName) return static_cast<int>(i);
  }
  return -1;
}
