// The console game: one character, moved turn by turn through the state machine by the names the
// player types, until it reaches "lose".
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "state_machine.h"

namespace {

using namespace std::string_view_literals;

// Text goes straight into the output buffer: << would add a sentry and a field-width check for
// every piece, and neither does anything for text written as it is. A piece that does not fit
// and cannot be written out fails the stream, as it would with <<.
void put(std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  if (std::cout.rdbuf()->sputn(text.data(), size) != size) std::cout.setstate(std::ios::badbit);
}

// Pushes what has been put so far to the player; false when it could not be written.
bool flushed() { return static_cast<bool>(std::cout.flush()); }

// A game whose messages were lost must not look finished, so this says why on standard error and
// gives the status for main to return.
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
  // The tie between cin and cout stays: it flushes the prompt as each read begins.
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> states(stateNames.begin(), stateNames.end());
  const auto sm = allowedMoves;
  // Every turn starts with one of these, so each is made once.
  std::vector<std::string> stateLines;
  for (const std::string& name : states)
    stateLines.push_back("You are in the " + name + " state....\n");
  int currentState = 0;

  while (states[currentState] != "lose"sv) {
    put(stateLines[currentState]);
    if (!flushed()) return outputFailed();
    put("\nWhat state would you like to go to? ");

    std::string stateName;
    std::cin >> stateName;
    if (!std::cout) return outputFailed();  // the prompt went out through the tie, or failed to
    if (!std::cin) {
      // No word will come: close the prompt's line so that the shell starts on a fresh one, and
      // say through the status that the game was not finished.
      put("\n");
      return flushed() ? 1 : outputFailed();
    }

    const int newState = getStateIdFromName(stateName, states);
    if (newState == -1) {
      put("Sorry ");
      put(stateName);
      put(" does not seem to be a valid state... please try again.\n");
    } else if (!sm[currentState][newState]) {
      put("Sorry, you cannot transition from ");
      put(states[currentState]);
      put(" to ");
      put(stateName);
      put("... please try again\n");
    } else {
      currentState = newState;
      continue;
    }
    if (!flushed()) return outputFailed();
  }

  put("Game Over... goodbye\n");
  return flushed() ? 0 : outputFailed();
}
