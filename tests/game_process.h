// Runs the built game as a child process, for the tests that check what it writes and how it
// ends.
#ifndef STATEGAME_TESTS_GAME_PROCESS_H_
#define STATEGAME_TESTS_GAME_PROCESS_H_

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

struct GameResult {
  std::string out;        // what the game wrote to standard output (Output::file only)
  std::string err;        // what the game wrote to standard error
  int exitCode = -1;      // the exit status, or -1 when the game did not exit by itself
  int signal = 0;         // the signal that ended the game, or 0
  bool timedOut = false;  // true when the game was killed for running too long
};

// Starts the game in a child process and returns its process id, or -1. In the child, `setUp`
// runs first: it places the game's standard streams and sets up whatever else the game is to
// start with (a resource limit, a terminal). SIGPIPE is at its default, as from a shell.
pid_t startGame(const std::function<void()>& setUp);

// For setUp: puts the descriptors on standard input, output and error; -1 leaves that one closed.
void placeStreams(int in, int out, int err);

// Waits for the game to end; kills it and sets timedOut when it runs for longer than
// timeoutSeconds. Fills exitCode, signal and timedOut.
GameResult waitForGame(pid_t pid, double timeoutSeconds = 30);

// Returns everything in the file, read from its start.
std::string readAll(std::FILE* file);

// Returns a temporary file that holds `input`, its descriptor at the start, for a game to read.
std::FILE* inputFile(const std::string& input);

// Where the game's standard output goes.
enum class Output {
  file,        // a file that is read back into GameResult::out
  devFull,     // /dev/full: every write fails with "No space left on device"
  closed,      // no descriptor 1 at all
  brokenPipe,  // a pipe whose reading end is already closed
};

// Plays one game with the descriptor `in` as its standard input (-1: none at all); `alsoInChild`,
// when given, runs in the child once the streams are in place.
GameResult runGameOn(int in, Output output = Output::file,
                     const std::function<void()>& alsoInChild = nullptr);

// Plays one game with `input` as its whole standard input.
GameResult runGame(const std::string& input, Output output = Output::file,
                   const std::function<void()>& alsoInChild = nullptr);

#endif  // STATEGAME_TESTS_GAME_PROCESS_H_
