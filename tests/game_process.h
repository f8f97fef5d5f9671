// Runs the built game as a child process, for the tests that check what it writes and how it
// ends.
#ifndef STATEGAME_TESTS_GAME_PROCESS_H_
#define STATEGAME_TESTS_GAME_PROCESS_H_

#include <sys/types.h>

#include <cstdio>
#include <string>

// Where the game's standard output goes.
enum class Output {
  file,        // a file that is read back into GameResult::out
  devFull,     // /dev/full: every write fails with "No space left on device"
  closed,      // no descriptor 1 at all
  brokenPipe,  // a pipe whose reading end is already closed
};

struct GameResult {
  std::string out;        // what the game wrote to standard output (Output::file only)
  std::string err;        // what the game wrote to standard error
  int exitCode = -1;      // the exit status, or -1 when the game did not exit by itself
  int signal = 0;         // the signal that ended the game, or 0
  bool timedOut = false;  // true when the game was killed for running too long
};

// Starts the game with the given descriptors as its standard input, output and error (-1 leaves
// that descriptor closed) and with SIGPIPE at its default; returns its process id, or -1.
pid_t startGame(int in, int out, int err);

// Waits for the game to end; kills it and sets timedOut when it runs for longer than
// timeoutSeconds. Fills exitCode, signal and timedOut.
GameResult waitForGame(pid_t pid, double timeoutSeconds = 30);

// Returns everything in the file, read from its start.
std::string readAll(std::FILE* file);

// Returns a temporary file that holds `input`, its descriptor at the start, for a game to read.
std::FILE* inputFile(const std::string& input);

// Plays one game with the descriptor `in` as its standard input (-1: none at all).
GameResult runGameOn(int in, Output output = Output::file);

// Plays one game with `input` as its whole standard input.
GameResult runGame(const std::string& input, Output output = Output::file);

#endif  // STATEGAME_TESTS_GAME_PROCESS_H_
