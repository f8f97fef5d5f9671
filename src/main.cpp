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

// Writes one message from its pieces and sends it to the player at once, so that it shows before
// the game waits for the next word; false when it could not be written.
template <typename... Pieces>
bool send(const Pieces&... pieces) {
  (put(pieces), ...);
  // The buffer's own flush, without the sentry of cout.flush(): cout is tied to nothing, so the
  // sentry would only look at the stream's state, which is checked here anyway.
  if (std::cout.rdbuf()->pubsync() != 0) std::cout.setstate(std::ios::badbit);
  return static_cast<bool>(std::cout);
}

// Writes "stategame: <what>: <why>" as one line on standard error and returns the status for main
// to exit with.
int reportFailure(const char* what, int error) {
  std::cerr << "stategame: " << what;
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << '\n';
  return 1;
}

// A game whose messages were lost must not look finished. To be called right after the failed
// write, while errno still holds its cause.
int reportWriteFailure() { return reportFailure("cannot write to standard output", errno); }

}  // namespace

int main() {
  // The C streams are never used, and keeping in step with them costs a call per character read.
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> states = makeStates();
  const auto sm = allowedMoves;
  // Every turn begins with one of these lines, so each is made once.
  std::vector<std::string> stateLines;
  for (const std::string& name : states)
    stateLines.push_back("You are in the " + name + " state....\n");
  int currentState = 0;

  while (states[currentState] != "lose"sv) {
    if (!send(stateLines[currentState])) return reportWriteFailure();
    // Sent here rather than by the tie between cin and cout, so that a prompt that cannot be
    // written is reported with its own cause and not with that of a read that fails after it.
    if (!send("\nWhat state would you like to go to? ")) return reportWriteFailure();

    std::string stateName;
    errno = 0;
    if (!(std::cin >> stateName)) {
      const int readError = errno;
      // No word will come: close the prompt's line so that the shell starts on a fresh one.
      const bool lineClosed = send("\n");
      if (std::cin.bad()) return reportFailure("cannot read standard input", readError);
      // The end of input: the status alone says that the game was not finished.
      return lineClosed ? 1 : reportWriteFailure();
    }

    const int newState = getStateIdFromName(stateName, states);
    bool sent = true;
    if (newState == -1) {
      sent = send("Sorry ", stateName, " does not seem to be a valid state... please try again.\n");
    } else if (!sm[currentState][newState]) {
      sent = send("Sorry, you cannot transition from ", states[currentState], " to ", stateName,
                  "... please try again\n");
    } else {
      currentState = newState;
    }
    if (!sent) return reportWriteFailure();
  }

  if (!send("Game Over... goodbye\n")) return reportWriteFailure();
  return 0;
}
