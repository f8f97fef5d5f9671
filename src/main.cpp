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

// The two standard libraries keep the console streams in different ways. libstdc++, once out of
// step with C's streams, reads and writes descriptors 0 and 1 through buffers of its own; a failed
// read sets badbit, and the word it cut short is not taken. libc++ always goes through C's stdin
// and stdout: a failed read only sets stdin's error indicator and ends the word there as the end
// of input would, a byte that a read looks at but does not take goes back to stdin, and a
// line-buffered stdout (a terminal's) flushes inside the call that puts the text and keeps its
// failure to itself. Where the two differ, the game asks both ways or sets C's streams so that
// they cannot differ.

namespace {

using namespace std::string_view_literals;

// Text goes straight into the output buffer: << would add a sentry and a field-width check for
// every piece, and neither does anything for text written as it is. False when it could not all
// be written.
bool put(std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  return std::cout.rdbuf()->sputn(text.data(), size) == size;
}

// Writes one message from its pieces and sends it to the player at once, so that it shows before
// the game waits for the next word; false when it could not be written. It stops at the first
// piece that fails, so that what the reader got is always the start of the dialogue.
template <typename... Pieces>
bool send(const Pieces&... pieces) {
  // The buffer's own flush, without the sentry of cout.flush(): no stream is flushed before cout
  // (cout.tie() is null), so the sentry would only look at the stream's state, which the game does
  // not use.
  return (put(pieces) && ...) && std::cout.rdbuf()->pubsync() == 0;
}

// Writes "stategame: <what>: <why>" to standard error and returns the status for main to exit
// with. The line goes out in one write of its own, so that another program's output on the same
// stream cannot split it, and it is tried once: cerr would keep a line that failed in its buffer
// and try it again at exit. It is made without allocating, as memory may be what ran out.
int reportFailure(const char* what, int error) {
  char line[256];
  const int size =
      std::snprintf(line, sizeof line, "stategame: %s: %s\n", what, std::strerror(error));
  const auto sent = write(STDERR_FILENO, line, std::min<std::size_t>(size, sizeof line - 1));
  static_cast<void>(sent);  // Where the failure cannot be told, the status still tells it.
  return 1;
}

// A game whose messages were lost must not look finished. To be called right after the failed
// write, while errno still holds its cause.
int reportWriteFailure() {
  const int error = errno;
  // What is still in the buffer belongs to the write that failed: cut it off, so that the flush at
  // exit does not send it after the failure.
  std::cout.rdbuf(nullptr);
  return reportFailure("cannot write to standard output", error);
}

}  // namespace

int main(int argc, char**) {
  // An argument is a caller's mistake (a file of moves, say, which belongs on standard input), and
  // playing anyway would hide it.
  if (argc > 1) {
    std::cerr << "usage: stategame\n";
    return 2;
  }

  // Until the first turn, memory that runs out ends the game at once, with nothing written yet. A
  // handler does it rather than an exception, which may itself find no memory to be made in when
  // memory ran out while the libraries started.
  std::set_new_handler([] { std::_Exit(reportFailure("cannot start the game", ENOMEM)); });
  // libstdc++ then reads and writes without C's streams, where keeping in step with them would
  // cost a call per character read; libc++ goes through them all the same.
  std::ios::sync_with_stdio(false);
  // The game flushes each message itself. Where stdout is C's (libc++), a line-buffered stdout
  // would flush inside the call that puts the text, out of the game's sight; fully buffered, every
  // failed write shows in what put or the flush returns. Without the buffer, which it allocates,
  // stdout would stay as it was.
  if (std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) != 0)
    return reportFailure("cannot start the game", ENOMEM);
  const std::vector<std::string> states = makeStates();
  // Every turn begins with one of these lines, so each is made once.
  std::vector<std::string> stateLines;
  for (const std::string& name : states)
    stateLines.push_back("You are in the " + name + " state....\n");
  // From here on, a word that outgrows memory is reported as the read or the lookup that it failed.
  std::set_new_handler(nullptr);
  const auto sm = allowedMoves;
  int currentState = 0;

  while (states[currentState] != "lose"sv) {
    if (!send(stateLines[currentState])) return reportWriteFailure();
    // Sent here rather than by cin's flush of cout before it reads, which would leave a failed
    // write unseen until the read had taken input that the game will never play.
    if (!send("\nWhat state would you like to go to? ")) return reportWriteFailure();

    std::string stateName;
    const bool gotWord = static_cast<bool>(std::cin >> stateName);
    const int readError = errno;
    // libstdc++ says that the read failed with badbit, libc++ with stdin's error indicator, also
    // after a word that the failure cut short; both set badbit when the word outgrew memory.
    const bool readFailed = std::cin.bad() || std::ferror(stdin);
    if (!gotWord || readFailed) {
      // No word will come: close the prompt's line so that the shell starts on a fresh one. When
      // that fails too, the output's failure is the one named.
      if (!send("\n")) return reportWriteFailure();
      if (readFailed) return reportFailure("cannot read standard input", readError);
      // The end of input: the status alone says that the game was not finished.
      return 1;
    }

    int newState;
    try {
      newState = getStateIdFromName(stateName, states);
    } catch (const std::bad_alloc&) {
      // The lookup takes its own copy of the word, which a word of most of the memory left cannot
      // have: that ends the game like a read that ran out of memory, not with an abort.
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

  // Whatever reads a seekable input after the game starts right after "lose", as after head or sed.
  // Seeking to where cin stands gives back what libstdc++ read ahead. What libc++ read ahead is in
  // stdin, and exit gives it back, as POSIX asks of every input stream it closes. Pipes and
  // terminals cannot go back and stay as they are.
  std::cin.seekg(std::cin.tellg());
  if (!send("Game Over... goodbye\n")) return reportWriteFailure();
  return 0;
}
