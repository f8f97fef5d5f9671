// Runs the game as a child process, for the tests that check what it writes and how it ends, and
// reads what it writes. Every wait is bounded, so that a game that hangs fails the test that waits
// for it instead of hanging the suite.
#ifndef STATEGAME_TESTS_GAME_PROCESS_H_
#define STATEGAME_TESTS_GAME_PROCESS_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How long a test waits for the game at any one point (its end, a prompt, the rest of its output)
// before it takes the game for hung.
inline constexpr std::chrono::seconds waitTime(10);

// The game that the tests drive: the file that the environment variable STATEGAME_UNDER_TEST names
// when it is set (the packaged game, or one built on another standard library), else this build's.
// When that is no program, every test that drives it fails and says so.
const std::string& gameUnderTest();

// A descriptor that is closed when it goes out of scope; -1 holds none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A pipe's two ends; both -1 when it could not be made.
struct Pipe {
  Descriptor read;
  Descriptor write;
};
Pipe makePipe(int flags = 0);

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A C stream that is closed when it goes out of scope.
using File = std::unique_ptr<std::FILE, CloseFile>;

// Returns a temporary file that holds `input`, its descriptor at the start, for a game to read.
File inputFile(const std::string& input);

// Returns everything in the file, read from its start.
std::string readAll(std::FILE* file);

// Reads from fd until what has come ends with `until` (when that is not empty), the writer is gone
// (a terminal says so with an error), or `patience` has passed since the call: zero takes what is
// there already. When `reads` is given, each read's bytes are also added to it on their own.
std::string readFrom(int fd, std::string_view until = {},
                     std::chrono::milliseconds patience = waitTime,
                     std::vector<std::string>* reads = nullptr);

struct GameResult {
  std::string out;        // what the game wrote to standard output (Output::file only)
  std::string err;        // what the game wrote to standard error
  int exitCode = -1;      // the exit status, or -1 when the game did not exit by itself
  int signal = 0;         // the signal that ended the game, or 0
  bool timedOut = false;  // true when the game was killed for running too long
};

// Starts the game in a child process with `arguments` after its name and returns its process id,
// or -1. `runUnder` is a command (stdbuf -oL, say) that is run instead, with the game and its
// arguments after it. In the child, `setUp` runs first: it places the game's standard streams and
// sets up whatever else the game is to start with (a resource limit, a terminal). The game starts
// with no signal blocked and SIGPIPE at its default, as from a shell; the test program ignores
// SIGPIPE from then on, so that a game that went away fails the test that writes to it instead of
// killing it.
pid_t startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments = {},
                const std::vector<std::string>& runUnder = {});

// For setUp: puts the descriptors on standard input, output and error; -1 leaves that one closed.
void placeStreams(int in, int out, int err);

// Waits until the game changes state (ends, or stops for a tracer) and stores its wait status;
// false, with the game killed, when waitTime passes first.
bool waitForChange(pid_t pid, int& status);

// Waits for the game to end; kills it and sets timedOut when it runs for longer than waitTime.
// Fills exitCode, signal and timedOut.
GameResult waitForGame(pid_t pid);

// Fills exitCode and signal from a wait status.
void recordEnd(int status, GameResult& run);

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
  std::vector<std::string> runUnder;   // as for startGame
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

// Passes when `text` is `expected`, or with `startWillDo` any start of it; otherwise says from
// which byte they part, and how.
testing::AssertionResult sameBytes(const std::string& text, const std::string& expected,
                                   bool startWillDo = false);

#endif  // STATEGAME_TESTS_GAME_PROCESS_H_
