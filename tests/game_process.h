// Runs the built game as a child process, for the tests that check what it writes and how it
// ends.
#ifndef STATEGAME_TESTS_GAME_PROCESS_H_
#define STATEGAME_TESTS_GAME_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How long a test waits for the game at any one point (its end, a prompt, the rest of its output)
// before it takes the game for hung.
inline constexpr int waitSeconds = 10;

struct GameResult {
  std::string out;        // what the game wrote to standard output (Output::file only)
  std::string err;        // what the game wrote to standard error
  int exitCode = -1;      // the exit status, or -1 when the game did not exit by itself
  int signal = 0;         // the signal that ended the game, or 0
  bool timedOut = false;  // true when the game was killed for running too long
};

// Starts the game in a child process with `arguments` after its name and returns its process id,
// or -1. In the child, `setUp` runs first: it places the game's standard streams and sets up
// whatever else the game is to start with (a resource limit, a terminal). SIGPIPE is at its
// default in the game, as from a shell, and ignored from then on in the test program, so that a
// game that went away fails the test that writes to it instead of killing it.
pid_t startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments = {});

// For setUp: puts the descriptors on standard input, output and error; -1 leaves that one closed.
void placeStreams(int in, int out, int err);

// Waits until the game changes state (ends, or stops for a tracer) and stores its wait status;
// false, with the game killed, when waitSeconds pass first.
bool waitForChange(pid_t pid, int& status);

// Waits for the game to end; kills it and sets timedOut when it runs for longer than waitSeconds.
// Fills exitCode, signal and timedOut.
GameResult waitForGame(pid_t pid);

// Fills exitCode and signal from a wait status.
void recordEnd(int status, GameResult& run);

// Returns everything in the file, read from its start.
std::string readAll(std::FILE* file);

// Returns everything that comes from fd until its writer is gone (a terminal says so with an
// error), or what has come when waitSeconds pass.
std::string readRest(int fd);

// Returns a temporary file that holds `input`, its descriptor at the start, for a game to read.
std::FILE* inputFile(const std::string& input);

// Where the game's standard output goes.
enum class Output {
  file,        // a file that is read back into GameResult::out
  devFull,     // /dev/full: every write fails with "No space left on device"
  closed,      // no descriptor 1 at all
  brokenPipe,  // a pipe whose reading end is already closed
};

// How one game is started, besides its input.
struct Setting {
  Output output = Output::file;
  std::vector<std::string> arguments;  // after the program's name
  // When set, room for this many bytes of output: the write that would pass them fails with
  // "File too large", as on a full disk. Standard error then goes to a pipe, which the limit does
  // not bind.
  std::optional<rlim_t> roomForOutput;
  std::function<void()> alsoInChild;  // runs in the child once the streams are in place
};

// Plays one game with the descriptor `in` as its standard input (-1: none at all).
GameResult runGameOn(int in, const Setting& setting = {});

// Plays one game with `input` as its whole standard input.
GameResult runGame(const std::string& input, const Setting& setting = {});

#endif  // STATEGAME_TESTS_GAME_PROCESS_H_
