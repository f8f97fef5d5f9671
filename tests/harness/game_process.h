// Runs the game as a child process, for the tests that check what it writes and how it ends, and
// reads what it writes. Every wait is bounded, so that a game that hangs fails the test that waits
// for it instead of hanging the suite.
#ifndef STATEGAME_TESTS_HARNESS_GAME_PROCESS_H_
#define STATEGAME_TESTS_HARNESS_GAME_PROCESS_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How long a test waits for the game at any one point (its end, a prompt, the rest of its output)
// before it takes the game for hung. Once one wait has run out, every later wait of the same
// test gives up at once: the test has failed already, and a game that hangs in one place
// usually hangs in the next, so a test takes at most about this long with a hanging game.
inline constexpr std::chrono::seconds waitTime(5);

// How long a wait may take of the `patience` it is given: none once a wait of this test has run
// out, or a game of this test has written past outputBound.
std::chrono::milliseconds patienceLeft(std::chrono::milliseconds patience = waitTime);

// The game that the tests drive: the file that the environment variable STATEGAME_UNDER_TEST names
// when it is set (the packaged game, or one built on another standard library), else this build's.
const std::string& gameUnderTest();

// Why the game under test cannot be run (it is not there, or is no program), or "" when it can.
std::string whyNoGame();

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

// The most that the tests read of what a game writes to one stream, far above the longest right
// answer (a word of a mebibyte, echoed once): a game that writes more has gone wrong, and is
// stopped there rather than fill the disk or the log.
inline constexpr std::size_t outputBound = 8 << 20;

// Returns the folder for the files that the tests make: TMPDIR when it is set, else /tmp.
std::string temporaryFolder();

// Returns an empty file, open for reading and writing, in temporaryFolder(); it has no name, so
// nothing is left behind.
File temporaryFile();

// Returns a temporary file that holds `input`, its descriptor at the start, for a game to read.
File inputFile(const std::string& input);

// Returns what the file holds from its start, up to one byte more than outputBound.
std::string readAll(std::FILE* file);

// Returns a descriptor open for reading on the folder at `path`: every read of it fails.
Descriptor openFolder(const std::string& path);

// Sends text to the game on fd; fails when the game is no longer there to read it.
testing::AssertionResult sent(int fd, const std::string& text);

// Puts `before` ahead of what the environment variable `name` holds and `after` behind it, each
// joined to the rest by `separator`, as for a list of preloads or of options.
void extendEnvironment(const char* name, const std::string& before, const std::string& after,
                       char separator);

// For a game built with AddressSanitizer: adds an option to those it is given already.
void addSanitizerOption(const std::string& option);

// Reads from fd until what has come ends with `until` (when that is not empty), the writer is gone
// (a terminal says so with an error), more than outputBound bytes have come, or `patience` has
// passed since the call: zero takes what is there already. When `reads` is given, each read's bytes
// are also added to it on their own. Past the bound, no later wait of the test waits any more.
std::string readFrom(int fd, std::string_view until = {},
                     std::chrono::milliseconds patience = waitTime,
                     std::vector<std::string>* reads = nullptr);

struct GameResult {
  // What the game wrote to standard output: runGame reads it where that is a file (Output::file)
  // and leaves it empty elsewhere; a test that reads the output itself puts it here.
  std::string out;
  std::string err;        // what the game wrote to standard error
  int exitCode = -1;      // the exit status, or -1 when the game did not exit by itself
  int signal = 0;         // the signal that ended the game, or 0
  bool timedOut = false;  // true when the game was killed for running too long
  bool notWaitedFor =
      false;  // with timedOut: an earlier wait had run out, so this one did not wait
  bool wroteTooMuch = false;  // true when the game was killed for writing past outputBound
  off_t inputOffset = -1;  // where the game left its input's offset (a file's only), when it ended
};

// A game running in a child process. When it goes out of scope before it has ended (a failed
// ASSERT in the test that started it, say), it is killed and reaped; once it has ended or gone out
// of scope, every process that it started and left behind is killed and reaped too.
class Game {
 public:
  explicit Game(pid_t pid) : pid_(pid), owner_(pid > 0) {}
  Game(Game&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), owner_(std::exchange(other.owner_, false)) {}
  Game& operator=(Game&&) = delete;
  ~Game();
  // False when the game could not be started.
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until the game changes state (ends, or stops for a tracer) and stores its wait status;
  // false, with the game killed, when the wait runs out first, or `until` comes.
  bool waitForChange(int& status, std::optional<std::chrono::steady_clock::time_point> until = {});
  // Waits for the game to end; kills it and sets timedOut when the wait runs out. Fills
  // exitCode, signal, timedOut and notWaitedFor.
  GameResult wait();

 private:
  pid_t pid_;   // -1 once the game has been reaped
  bool owner_;  // false once moved from: what the game left behind is another's to end
};

// Starts the game in a child process with `arguments` after its name, under the emulator that
// runs the build's programs where it has one (CMAKE_CROSSCOMPILING_EMULATOR). `runUnder` is a
// command (stdbuf -oL, say) that is run instead, with the emulator, the game and its arguments
// after it. The game starts with no signal blocked and SIGPIPE at its default, as from a shell,
// with a file-size limit of one byte past outputBound, and then, in the child, `setUp` places its
// standard streams and sets up whatever else it is to start with (a resource limit, a terminal, a
// signal ignored). The test program ignores SIGPIPE, so that a game that went away fails the test
// that writes to it instead of killing it.
// `program`, when not empty, is run in place of the game under test.
Game startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& runUnder = {}, const std::string& program = {});

// For setUp: puts the descriptors on standard input, output and error.
void placeStreams(int in, int out, int err);

// Fills exitCode and signal from a wait status.
void recordEnd(int status, GameResult& run);

// Passes when the game ended by itself; otherwise says how it was stopped: still running when the
// test's wait ran out, or killed for writing more than outputBound bytes to a file, quoting the
// last bytes of what it wrote.
testing::AssertionResult endedByItself(const GameResult& run);

// Passes when the game exited by itself with `status`; otherwise says how it ended instead, as
// endedByItself does, or with which status or signal.
testing::AssertionResult exitedWith(const GameResult& run, int status);

// Passes when the game was ended by `signal`; otherwise says how it ended instead.
testing::AssertionResult killedBy(const GameResult& run, int signal);

// Where the game's standard output goes.
enum class Output {
  file,        // a file that is read back into GameResult::out
  devFull,     // /dev/full: every write fails with "No space left on device"
  readOnly,    // a descriptor open for reading only: every write fails with EBADF
  brokenPipe,  // a pipe whose reading end is already closed
};

// How one game is started, besides its input.
struct Setting {
  Output output = Output::file;
  std::vector<std::string> arguments;  // after the program's name
  std::vector<std::string> runUnder;   // as for startGame
  std::string program;                 // run in place of the game under test, when not empty
  // When set, room for this many bytes of output: the write that would pass them fails with
  // "File too large", as on a full disk. Standard error then goes to a pipe, which the limit does
  // not bind. Otherwise a write past outputBound kills the game by SIGXFSZ, and sets wroteTooMuch.
  std::optional<rlim_t> roomForOutput;
  std::function<void()> alsoInChild;  // runs in the child once the streams are in place
};

// Plays one game with the descriptor `in` as its standard input.
GameResult runGameOn(int in, const Setting& setting = {});

// Plays one game with a file that holds `input` as its standard input.
GameResult runGame(const std::string& input, const Setting& setting = {});

// How one game is to run out of memory: its allocation number `failing` (from 1, from the start of
// the process) fails, and with `forGood` every one after it too; 0 fails none.
struct Shortage {
  unsigned long failing = 0;
  bool forGood = false;
};

// Plays `input` with the library failing_allocation preloaded to bring about the shortage, in the
// setting given, whose alsoInChild runs first. `counted` gets how many allocations the library
// counted, the failed one included, or 0 when it said nothing.
GameResult runGameShortOfMemory(const std::string& input, Shortage shortage, unsigned long& counted,
                                Setting setting = {});

// Plays one game with one end of a socket that keeps the bounds of each write as its descriptor
// `onto` (1 or 2), `in` as its standard input and `other` as the other of the two, and returns
// each write that the game made on the socket, in order; `run` gets how the game ended.
std::vector<std::string> writesOnASocket(int onto, int in, int other, GameResult& run);

// Returns up to `size` bytes of `text` from `at`, in double quotes, with quotes, backslashes, line
// ends and bytes that do not print as escapes, and "..." after when the text goes on.
std::string quoted(const std::string& text, std::size_t at, std::size_t size = 60);

// Passes when `text` is `expected`, or with `startWillDo` any start of it; otherwise says from
// which byte they part, quoting a few bytes of each from there, and whether `text` ran past
// outputBound.
testing::AssertionResult sameBytes(const std::string& text, const std::string& expected,
                                   bool startWillDo = false);

// Passes when the game made exactly the `expected` writes; otherwise says which write differs
// first, as sameBytes does.
testing::AssertionResult sameWrites(const std::vector<std::string>& writes,
                                    const std::vector<std::string>& expected);

#endif  // STATEGAME_TESTS_HARNESS_GAME_PROCESS_H_
