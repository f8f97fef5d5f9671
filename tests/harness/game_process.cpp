// Starts the game as a child process, places its standard streams, waits for it within the tests'
// bound and reads back what it wrote, for the process tests (game_process.h says how to use it).
#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "children.h"
#include "emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set once a wait has run out or a game has written past the bound: from then on no wait of this
// test waits any more. Each test starts afresh, so that a program run alone gives each of its
// tests the verdict that it has when ctest runs it alone.
bool givenUp = false;
// The test framework calls OnTestStart ahead of each test, so a wait that ran out in one test
// cannot cut short the waits of the next.
struct EachTestWaits : testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { givenUp = false; }
};
// The initialiser runs before main, so the listener is in place for the first test; the
// framework's list takes ownership of the object.
[[maybe_unused]] const bool eachTestWaits = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new EachTestWaits);
  return true;
}();

// Ends what the game left behind, and says so when it could not.
void endGamesLeftovers() {
  if (!endEveryChild())
    ADD_FAILURE() << "the game's processes kept starting others, however often they were killed";
}

// startGame blocks this set and Game::waitForChange waits on it. The two must agree, as
// sigtimedwait can only collect a signal that is blocked and so stays pending.
sigset_t childSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  return set;
}

}  // namespace

// How long a wait may still take of the patience it was given.
std::chrono::milliseconds patienceLeft(std::chrono::milliseconds patience) {
  // Zero patience still allows one look: readFrom takes bytes that are already there, and
  // Game::waitForChange still sees a child that has already ended.
  return givenUp ? std::chrono::milliseconds(0) : patience;
}

// Shows up to `size` bytes from `at` on one printable line, with "..." after the closing quote if
// the text goes on. A newline becomes \n, and the byte 0x1b becomes \x1b: 0x1b >> 4 is 1 and 0x1b
// & 15 is 11, the digit b.
std::string quoted(const std::string& text, std::size_t at, std::size_t size) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = at; i < text.size() && i < at + size; ++i) {
    // Plain char may be signed, and a byte from 0x80 up would then give a negative index into
    // `hex`.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  out += '"';
  if (text.size() > at + size) out += "...";
  return out;
}

// The environment is read at the first call alone; changing STATEGAME_UNDER_TEST later in the
// process has no effect.
const std::string& gameUnderTest() {
  static const std::string path = [] {
    const char* named = std::getenv("STATEGAME_UNDER_TEST");
    return std::string(named != nullptr ? named : STATEGAME_PATH);
  }();
  return path;
}

std::string whyNoGame() {
  struct stat info;
  // A folder can pass the X_OK check too, hence the test for a regular file.
  if (stat(gameUnderTest().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      access(gameUnderTest().c_str(), X_OK) == 0)
    return "";
  return "no game to test at \"" + gameUnderTest() + '"' +
         (std::getenv("STATEGAME_UNDER_TEST") != nullptr ? " (STATEGAME_UNDER_TEST)" : "");
}

// Both ends close at an exec, so a game holds just the end that placeStreams copied for it. A
// write end leaking into the game would keep a reader from ever seeing the end of the stream.
Pipe makePipe(int flags) {
  int ends[2] = {-1, -1};
  if (pipe2(ends, flags | O_CLOEXEC) != 0) return {};
  Pipe made;
  made.read = Descriptor(ends[0]);
  made.write = Descriptor(ends[1]);
  return made;
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

File temporaryFile() {
  // mkostemp replaces the X's in place, so `path` must be writable, and it holds the real name by
  // the time of the unlink.
  std::string path = temporaryFolder() + "/stategame-test-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file in " << path << ": " << std::strerror(errno);
    return File();
  }
  // The file lives on without a name until its last descriptor closes, so nothing is left behind
  // even if the test crashes.
  unlink(path.c_str());
  return File(fdopen(fd, "w+"));
}

File inputFile(const std::string& input) {
  File file = temporaryFile();
  if (file == nullptr) return file;
  std::fwrite(input.data(), 1, input.size(), file.get());
  // The game reads the descriptor, not this stream's buffer, so the bytes must be flushed first.
  // The seek then matters to the game as well, since a forked child shares the file offset.
  std::fflush(file.get());
  lseek(fileno(file.get()), 0, SEEK_SET);
  return file;
}

Descriptor openFolder(const std::string& path) {
  Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_GE(folder.get(), 0) << path << ": " << std::strerror(errno);
  return folder;
}

// A short write counts as a failure too. Once startGame has run, SIGPIPE is ignored here, so
// writing to a game that has gone returns an error instead of killing the test.
testing::AssertionResult sent(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the game went away before it was sent \"" << text << '"';
}

// Joins `before`, the present value and `after` in that order, skipping empty ones so that no
// stray separator appears: "a", an unset variable and "c" give "a c". The present value is copied
// before setenv replaces it.
void extendEnvironment(const char* name, const std::string& before, const std::string& after,
                       char separator) {
  std::string value = before;
  for (const char* more : {static_cast<const char*>(std::getenv(name)), after.c_str()}) {
    if (more == nullptr || *more == '\0') continue;
    if (!value.empty()) value += separator;
    value += more;
  }
  setenv(name, value.c_str(), 1);
}

void addSanitizerOption(const std::string& option) {
  extendEnvironment("ASAN_OPTIONS", "", option, ':');
}

// The game wrote through the same file offset, so reading must start with a rewind. At most
// outputBound + 1 bytes are read: after exactly outputBound bytes one more is asked for, and
// getting it is what shows that the bound was passed.
std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while (text.size() <= outputBound &&
         (n = std::fread(buffer, 1, std::min(sizeof buffer, outputBound + 1 - text.size()), file)) >
             0)
    text.append(buffer, n);
  return text;
}

// Reads until the text ends with `until`, or with an empty `until` to the end of the stream. It
// also stops on an error, at the bound or when patience runs out, and returns what it has in each
// case. `until` is looked for only at the end of what has arrived, so one followed by more bytes
// in the same read does not stop it.
std::string readFrom(int fd, std::string_view until, std::chrono::milliseconds patience,
                     std::vector<std::string>* reads) {
  patience = patienceLeft(patience);
  const auto end = Clock::now() + patience;
  std::string text;
  while (until.empty() || text.size() < until.size() ||
         text.compare(text.size() - until.size(), until.size(), until) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p = {fd, POLLIN, 0};
    // A negative timeout would make poll wait for ever, so time already overrun is raised to 0.
    const int ready = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    // Running dry with no patience is just a look that found nothing, and must not shorten later
    // waits.
    if (ready == 0 && patience.count() > 0) givenUp = true;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // One entry for each read. On the packet socket of writesOnASocket, that is one entry for each
    // write of the game.
    if (reads != nullptr) reads->emplace_back(buffer, static_cast<std::size_t>(n));
    if (text.size() > outputBound) {
      givenUp = true;
      break;
    }
  }
  return text;
}

Game::~Game() {
  if (!owner_) return;
  if (pid_ > 0) kill(pid_, SIGKILL);
  endGamesLeftovers();
}

Game startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments,
               const std::vector<std::string>& runUnder, const std::string& program) {
  // SIGCHLD stays pending for waitForChange, which waits for it rather than polling. Whatever
  // the game leaves behind comes to this process, which ends it (endEveryChild).
  static const bool signalsSet = [] {
    signal(SIGPIPE, SIG_IGN);
    const sigset_t child = childSignal();
    return sigprocmask(SIG_BLOCK, &child, nullptr) == 0;
  }();
  static_cast<void>(signalsSet);
  static const bool subreaper = becomeSubreaper();
  if (!subreaper) {
    ADD_FAILURE() << "this process cannot be its games' subreaper: " << std::strerror(errno);
    return Game(-1);
  }

  // What runs the program (stdbuf, say) runs the emulator that runs it, where one does.
  std::vector<std::string> words = runUnder;
  words.insert(words.end(), emulator.begin(), emulator.end());
  words.push_back(program.empty() ? gameUnderTest() : program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return Game(pid);
  // Should the test process itself be killed, the game goes with it.
  if (!dieWithParent(parent)) _exit(127);
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // No file that the game writes grows past the bound, one byte past it for readAll to see.
  const rlimit bound = {outputBound + 1, outputBound + 1};
  setrlimit(RLIMIT_FSIZE, &bound);
  setUp();
  execvp(argv[0], argv.data());
  _exit(127);
}

void placeStreams(int in, int out, int err) {
  const int sources[] = {in, out, err};
  int copies[3];
  // Each source is first copied to a free descriptor above 2, so that placing one on 0, 1 or 2
  // cannot overwrite another that is still to be placed; the copies close at the exec.
  for (int i = 0; i < 3; ++i) copies[i] = fcntl(sources[i], F_DUPFD_CLOEXEC, 3);
  // dup2 leaves its result open across an exec, so 0, 1 and 2 reach the game even when the sources
  // are close-on-exec.
  for (int i = 0; i < 3; ++i) dup2(copies[i], i);
}

bool Game::waitForChange(int& status, std::optional<std::chrono::steady_clock::time_point> until) {
  if (pid_ <= 0) return false;
  const sigset_t child = childSignal();
  const auto end =
      std::min(Clock::now() + patienceLeft(waitTime), until.value_or(Clock::time_point::max()));
  // A change that comes between the look and the wait leaves SIGCHLD pending, so the wait ends at
  // once; one signal may stand for several changes, so each wait is followed by a look.
  for (;;) {
    const pid_t changed = waitpid(pid_, &status, WNOHANG | __WALL);
    if (changed != 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now());
    const timespec timeout = {static_cast<time_t>(left.count() / 1000000000),
                              static_cast<long>(left.count() % 1000000000)};
    if (left.count() <= 0 || (sigtimedwait(&child, nullptr, &timeout) < 0 && errno == EAGAIN)) {
      if (waitpid(pid_, &status, WNOHANG | __WALL) != 0) break;
      givenUp = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, __WALL);
      pid_ = -1;
      endGamesLeftovers();
      return false;
    }
  }
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    pid_ = -1;
    endGamesLeftovers();
  }
  return true;
}

void recordEnd(int status, GameResult& run) {
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

// exitedWith and killedBy ask this first, because a run that timed out has no exit status or
// signal recorded. The message shows the last 60 bytes of output: of 100 bytes, those from byte
// 40.
testing::AssertionResult endedByItself(const GameResult& run) {
  testing::AssertionResult failure = testing::AssertionFailure();
  if (run.timedOut && run.notWaitedFor) {
    failure << "the game had not ended, and the test did not wait for it, as an earlier wait had "
               "run out";
  } else if (run.timedOut) {
    failure << "the game was still running when the test had waited " << waitTime.count()
            << " s for it";
  } else if (run.wroteTooMuch) {
    failure << "the game wrote more than " << outputBound << " bytes";
  } else {
    return testing::AssertionSuccess();
  }
  if (run.out.empty()) return failure << ", with no output that the test read";
  const std::size_t from = run.out.size() > 60 ? run.out.size() - 60 : 0;
  return failure << "; the last of the " << run.out.size()
                 << " bytes it wrote to its standard output: " << (from > 0 ? "..." : "")
                 << quoted(run.out, from);
}

testing::AssertionResult exitedWith(const GameResult& run, int status) {
  if (testing::AssertionResult ended = endedByItself(run); !ended) return ended;
  // The signal is looked at first, as recordEnd sets no exit code for a killed game.
  if (run.signal != 0)
    return testing::AssertionFailure()
           << "the game was killed by signal " << run.signal << " (" << strsignal(run.signal)
           << ") where status " << status << " was due";
  if (run.exitCode != status)
    return testing::AssertionFailure()
           << "the game exited with status " << run.exitCode << " where " << status << " was due";
  return testing::AssertionSuccess();
}

testing::AssertionResult killedBy(const GameResult& run, int signal) {
  if (testing::AssertionResult ended = endedByItself(run); !ended) return ended;
  if (run.signal != signal)
    return testing::AssertionFailure()
           << "the game ended with status " << run.exitCode << " and signal " << run.signal
           << " where signal " << signal << " (" << strsignal(signal) << ") was due";
  return testing::AssertionSuccess();
}

GameResult Game::wait() {
  GameResult run;
  int status = 0;
  // Taken before the wait, which sets givenUp itself on running out; read afterwards, it could not
  // tell a wait that ran out from one that was skipped.
  const bool patient = !givenUp;
  if (waitForChange(status)) {
    recordEnd(status, run);
  } else {
    run.timedOut = true;
    run.notWaitedFor = !patient;
  }
  return run;
}

GameResult runGameOn(int in, const Setting& setting) {
  const File out = temporaryFile();
  const File err = temporaryFile();
  if (out == nullptr || err == nullptr) return {};
  Descriptor outFd;
  Pipe errPipe;
  if (setting.output == Output::devFull)
    outFd = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (setting.output == Output::readOnly)
    outFd = Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (setting.output == Output::brokenPipe) outFd = std::move(makePipe().write);
  if (setting.roomForOutput) errPipe = makePipe();
  const int gameOut = setting.output == Output::file ? fileno(out.get()) : outFd.get();
  const int gameErr = setting.roomForOutput ? errPipe.write.get() : fileno(err.get());

  Game game = startGame(
      [&] {
        placeStreams(in, gameOut, gameErr);
        // One byte past the bound is still written, so that readAll can tell the game went past.
        const rlim_t room = setting.roomForOutput.value_or(outputBound + 1);
        if (setting.roomForOutput) signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (setting.alsoInChild) setting.alsoInChild();
      },
      setting.arguments, setting.runUnder, setting.program);
  std::string errText;
  if (setting.roomForOutput) {
    errPipe.write = Descriptor();
    errText = readFrom(errPipe.read.get());
  }
  GameResult run = game.wait();
  run.wroteTooMuch = run.signal == SIGXFSZ && !setting.roomForOutput;
  if (run.wroteTooMuch) givenUp = true;
  run.out = readAll(out.get());
  run.err = setting.roomForOutput ? errText : readAll(err.get());
  run.inputOffset = lseek(in, 0, SEEK_CUR);
  return run;
}

GameResult runGame(const std::string& input, const Setting& setting) {
  const File in = inputFile(input);
  return runGameOn(fileno(in.get()), setting);
}

GameResult runGameShortOfMemory(const std::string& input, Shortage shortage, unsigned long& counted,
                                Setting setting) {
  // The count comes back in a file with no name, which nothing can leave behind.
  const File countFile = temporaryFile();
  counted = 0;
  if (countFile == nullptr) return {};
  const std::function<void()> first = setting.alsoInChild;
  setting.alsoInChild = [&] {
    if (first) first();
    // The loader splits LD_PRELOAD at blanks and colons, which the libraries' paths may hold; the
    // path of a descriptor open on one holds neither. FAILING_ALLOCATION comes ahead of whatever is
    // preloaded already (another allocator, libfaketime), so that it sees every allocation and
    // hands it on, and OTHERS_STARTING after it.
    const auto opened = [](const char* path) {
      return "/proc/self/fd/" + std::to_string(open(path, O_RDONLY));
    };
    extendEnvironment("LD_PRELOAD", opened(FAILING_ALLOCATION), opened(OTHERS_STARTING), ' ');
    setenv("STATEGAME_FAIL_ALLOCATION", std::to_string(shortage.failing).c_str(), 1);
    setenv("STATEGAME_FAIL_FOR_GOOD", shortage.forGood ? "1" : "0", 1);
    // A copy of the descriptor that stays open in the game, whose path opens the file again.
    const int count = fcntl(fileno(countFile.get()), F_DUPFD, 3);
    setenv("STATEGAME_ALLOCATION_COUNT", ("/proc/self/fd/" + std::to_string(count)).c_str(), 1);
  };
  const GameResult run = runGame(input, setting);
  std::rewind(countFile.get());
  if (std::fscanf(countFile.get(), "%lu", &counted) != 1) counted = 0;
  return run;
}

// Places a packet socket on the game's descriptor 1 or 2, as `onto` says, and `other` on the
// remaining one. SOCK_SEQPACKET keeps message boundaries, so writes that a pipe could run together
// come out one by one.
std::vector<std::string> writesOnASocket(int onto, int in, int other, GameResult& run) {
  std::vector<std::string> writes;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    ADD_FAILURE() << "no socket: " << std::strerror(errno);
    return writes;
  }
  const Descriptor ours(ends[0]);
  Descriptor theirs(ends[1]);
  Game game = startGame([&] {
    if (onto == 1) placeStreams(in, theirs.get(), other);
    if (onto == 2) placeStreams(in, other, theirs.get());
  });
  // Until the test drops its copy of the game's end, the reading below could not see the end of
  // the stream.
  theirs = Descriptor();
  readFrom(ours.get(), {}, waitTime, &writes);
  run = game.wait();
  return writes;
}

// `at` is the length of the common start. "ab" against an expected "abc" gives 2 and passes only
// with `startWillDo`; "abcd" gives 3 and fails either way.
testing::AssertionResult sameBytes(const std::string& text, const std::string& expected,
                                   bool startWillDo) {
  std::size_t at = 0;
  while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
  if (at == text.size() && (startWillDo || at == expected.size()))
    return testing::AssertionSuccess();
  // Shows up to 20 matching bytes before the difference: parting at byte 50 shows from byte 30.
  const std::size_t from = at < 20 ? 0 : at - 20;
  testing::AssertionResult failure = testing::AssertionFailure();
  if (text.size() > outputBound)
    failure << "the game wrote more than " << outputBound << " bytes; ";
  return failure << "they part at byte " << at << ": from byte " << from << ", the " << text.size()
                 << " bytes written have " << quoted(text, from) << " where the " << expected.size()
                 << " expected have " << quoted(expected, from);
}

// Boundaries count as well as bytes: {"ab"} does not match {"a", "b"}, and fails at write 0. The
// loop runs to the longer list, so two writes where three are expected fail at write 2.
testing::AssertionResult sameWrites(const std::vector<std::string>& writes,
                                    const std::vector<std::string>& expected) {
  for (std::size_t i = 0; i < writes.size() || i < expected.size(); ++i) {
    if (i == writes.size())
      return testing::AssertionFailure()
             << "write " << i << " never came: " << quoted(expected[i], 0);
    if (i == expected.size())
      return testing::AssertionFailure()
             << "write " << i << " is one too many: " << quoted(writes[i], 0);
    testing::AssertionResult same = sameBytes(writes[i], expected[i]);
    if (!same) return testing::AssertionFailure() << "write " << i << ": " << same.message();
  }
  return testing::AssertionSuccess();
}
