// The console game: one character, moved turn by turn through the state machine by the names the
// player types, until it reaches "lose".
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "state_machine.h"

// Why the reads and writes look as they do on libstdc++ and libc++: HACKING.md.

namespace {

using namespace std::string_view_literals;

// Puts text into the output buffer, without <<'s sentry and width check; false when it could not
// all be written.
bool put(std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  return std::cout.rdbuf()->sputn(text.data(), size) == size;
}

// Writes one message from its pieces and flushes it, in one write; false when it could not be
// written. It stops at the first piece that fails.
template <typename... Pieces>
bool send(const Pieces&... pieces) {
  return (put(pieces) && ...) && std::cout.rdbuf()->pubsync() == 0;
}

// Writes "stategame: <what>: <why>" to standard error in one write, tried once and made without
// allocating, and returns the status for main to exit with.
int reportFailure(const char* what, int error) {
  char line[256];
  const int size =
      std::snprintf(line, sizeof line, "stategame: %s: %s\n", what, std::strerror(error));
  const auto sent = write(STDERR_FILENO, line, std::min<std::size_t>(size, sizeof line - 1));
  static_cast<void>(sent);  // Where the line cannot be written, the status still tells.
  return 1;
}

// Reports the write that just failed, by the cause errno still holds.
int reportWriteFailure() {
  const int error = errno;
  std::cout.rdbuf(nullptr);  // What is left belongs to the failed write: not sent at exit.
  return reportFailure("cannot write to standard output", error);
}

}  // namespace

int main(int argc, char**) {
  // An argument is a mistake (a file of moves belongs on standard input): playing would hide it.
  if (argc > 1) {
    std::cerr << "usage: stategame\n";
    return 2;
  }

  // Until the first turn, memory running out ends the game at once, without an exception.
  std::set_new_handler([] { std::_Exit(reportFailure("cannot start the game", ENOMEM)); });
  // On libstdc++, no call into C's streams for every character.
  std::ios::sync_with_stdio(false);
  // On libc++, stdout flushes only when the game does, so every failed write shows.
  if (std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) != 0)
    return reportFailure("cannot start the game", ENOMEM);
  const std::vector<std::string> states = makeStates();
  // Made once: every turn begins with one.
  std::vector<std::string> stateLines;
  for (const std::string& name : states)
    stateLines.push_back("You are in the " + name + " state....\n");
  // From here on, memory running out is the failure of the read or the lookup.
  std::set_new_handler(nullptr);
  const auto sm = allowedMoves;
  int currentState = 0;

  while (states[currentState] != "lose"sv) {
    if (!send(stateLines[currentState])) return reportWriteFailure();
    // Sent here, not by cin's tie, whose failure would go unseen.
    if (!send("\nWhat state would you like to go to? ")) return reportWriteFailure();

    std::string stateName;
    const bool gotWord = static_cast<bool>(std::cin >> stateName);
    const int readError = errno;
    // libstdc++ says so with badbit, libc++ with stdin's error indicator.
    const bool readFailed = std::cin.bad() || std::ferror(stdin);
    if (!gotWord || readFailed) {
      // Close the prompt's line; when that fails too, the output's failure is named.
      if (!send("\n")) return reportWriteFailure();
      if (readFailed) return reportFailure("cannot read standard input", readError);
      // The end of input: the status alone says so.
      return 1;
    }

    int newState;
    try {
      newState = getStateIdFromName(stateName, states);
    } catch (const std::bad_alloc&) {
      // The lookup's copy of a very long word: a failure, not an abort.
      if (!send("\n")) return reportWriteFailure();
      return reportFailure("cannot look up the word", ENOMEM);
    }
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

  // A seekable input is left just after "lose": this gives back what libstdc++ read ahead, and
  // exit what libc++ did.
  std::cin.seekg(std::cin.tellg());
  if (!send("Game Over... goodbye\n")) return reportWriteFailure();
  return 0;
}
