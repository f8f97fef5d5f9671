/*
 * Runs the game as a child process on chosen standard streams and gathers its output and the way
 * it ended. runGame puts the input in a temporary file for runGameOn, which forks through
 * startGame, places the streams in the child, waits through waitForGame and reads the output back.
 * startGame must come before any wait, since it blocks SIGCHLD in the test process and
 * waitForChange relies on that.
 */
#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// Fails every test that would drive a game that is not there, naming what it looked for.
class GameIsThere : public testing::Environment {
 public:
  void SetUp() override {
    struct stat info;
    // A directory can pass X_OK too, hence the check for a regular file.
    if (stat(gameUnderTest().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(gameUnderTest().c_str(), X_OK) != 0)
      FAIL() << "no game to test at \"" << gameUnderTest() << '"'
             << (std::getenv("STATEGAME_UNDER_TEST") != nullptr ? " (STATEGAME_UNDER_TEST)" : "");
  }
};
testing::Environment* const gameIsThere = testing::AddGlobalTestEnvironment(new GameIsThere);

sigset_t childSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  return set;
}

}  // namespace

const std::string& gameUnderTest() {
  // Settled at the first call; a later change of the environment has no effect.
  static const std::string path = [] {
    const char* named = std::getenv("STATEGAME_UNDER_TEST");
    return std::string(named != nullptr ? named : STATEGAME_PATH);
  }();
  return path;
}

Pipe makePipe(int flags) {
  int ends[2] = {-1, -1};
  // Close-on-exec keeps stray ends out of the game: if it held a write end of its own input, it
  // would never see the end of it.
  if (pipe2(ends, flags | O_CLOEXEC) != 0) return {};
  Pipe made;
  made.read = Descriptor(ends[0]);
  made.write = Descriptor(ends[1]);
  return made;
}

File inputFile(const std::string& input) {
  File file(std::tmpfile());
  std::fwrite(input.data(), 1, input.size(), file.get());
  std::fflush(file.get());
  // The child shares this descriptor's offset, so without going back it would start at the end of
  // the input.
  lseek(fileno(file.get()), 0, SEEK_SET);
  return file;
}

std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// Stops once the text ends with `until`, or at end of file, an error or the deadline, and returns
// what came in each case. With "> ", "a> b" reads on. An empty `until` reads to the end.
std::string readFrom(int fd, std::string_view until, std::chrono::milliseconds patience,
                     std::vector<std::string>* reads) {
  const auto end = Clock::now() + patience;
  std::string text;
  while (until.empty() || text.size() < until.size() ||
         text.compare(text.size() - until.size(), until.size(), until) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p = {fd, POLLIN, 0};
    // The deadline covers all the reads together; a negative timeout would make poll wait for
    // ever.
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (reads != nullptr) reads->emplace_back(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

pid_t startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments,
                const std::vector<std::string>& runUnder) {
  // Writing to a game that has ended then fails with EPIPE instead of killing the tests.
  signal(SIGPIPE, SIG_IGN);
  // SIGCHLD stays pending for waitForChange, which waits for it rather than polling.
  const sigset_t child = childSignal();
  sigprocmask(SIG_BLOCK, &child, nullptr);

  std::vector<std::string> words = runUnder;
  words.push_back(gameUnderTest());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These point into the strings of `words`, which must not change before the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid != 0) return pid;
  setUp();
  // Ignored signals and the blocked mask outlive an exec, so both are undone here, after setUp.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv.data());
  // Not exit, which would run the tests' exit handlers and flush their buffers a second time.
  _exit(127);
}

void placeStreams(int in, int out, int err) {
  const int sources[] = {in, out, err};
  int copies[3];
  // Each source is first copied to a free descriptor above 2, so that placing one on 0, 1 or 2
  // cannot overwrite another that is still to be placed; the copies close at the exec.
  for (int i = 0; i < 3; ++i)
    copies[i] = sources[i] >= 0 ? fcntl(sources[i], F_DUPFD_CLOEXEC, 3) : -1;
  for (int i = 0; i < 3; ++i) {
    if (copies[i] >= 0) {
      dup2(copies[i], i);
    } else {
      // A negative source leaves that stream closed in the game.
      close(i);
    }
  }
}

bool waitForChange(pid_t pid, int& status) {
  const sigset_t child = childSignal();
  const auto end = Clock::now() + waitTime;
  // A change that comes between the look and the wait leaves SIGCHLD pending, so the wait ends at
  // once; one signal may stand for several changes, so each wait is followed by a look.
  while (waitpid(pid, &status, WNOHANG | __WALL) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now());
    const timespec timeout = {static_cast<time_t>(left.count() / 1000000000),
                              static_cast<long>(left.count() % 1000000000)};
    if (left.count() <= 0 || (sigtimedwait(&child, nullptr, &timeout) < 0 && errno == EAGAIN)) {
      // A last look, for a game that ended right at the deadline. Otherwise it is killed and
      // reaped, leaving no zombie.
      if (waitpid(pid, &status, WNOHANG | __WALL) != 0) return true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, __WALL);
      return false;
    }
  }
  return true;
}

void recordEnd(int status, GameResult& run) {
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

GameResult waitForGame(pid_t pid) {
  GameResult run;
  int status = 0;
  // After a failed fork, -1 would mean any child to waitpid and almost every process to kill.
  if (pid < 0) return run;
  if (waitForChange(pid, status)) {
    recordEnd(status, run);
  } else {
    run.timedOut = true;
  }
  return run;
}

GameResult runGameOn(int in, const Setting& setting) {
  const File out(std::tmpfile());
  const File err(std::tmpfile());
  Descriptor outFd;
  Pipe errPipe;
  if (setting.output == Output::devFull)
    outFd = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
  // The read end closes with the temporary, so the game's first write meets a broken pipe.
  if (setting.output == Output::brokenPipe) outFd = std::move(makePipe().write);
  // The file size limit would hold for a file on stderr too, but not for a pipe.
  if (setting.roomForOutput) errPipe = makePipe();
  const int gameOut = setting.output == Output::file ? fileno(out.get()) : outFd.get();
  const int gameErr = setting.roomForOutput ? errPipe.write.get() : fileno(err.get());

  const pid_t pid = startGame(
      [&] {
        placeStreams(in, gameOut, gameErr);
        if (setting.roomForOutput) {
          // Ignored across the exec, so a write past the limit fails with EFBIG instead of ending
          // the game.
          signal(SIGXFSZ, SIG_IGN);
          const rlimit limit = {*setting.roomForOutput, *setting.roomForOutput};
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setting.alsoInChild) setting.alsoInChild();
      },
      setting.arguments, setting.runUnder);
  std::string errText;
  if (setting.roomForOutput) {
    // While this end is open here, the read below cannot see end of file. Reading comes before the
    // wait so that a full pipe cannot block the game.
    errPipe.write = Descriptor();
    errText = readFrom(errPipe.read.get());
  }
  GameResult run = waitForGame(pid);
  run.out = readAll(out.get());
  run.err = setting.roomForOutput ? errText : readAll(err.get());
  return run;
}

GameResult runGame(const std::string& input, const Setting& setting) {
  const File in = inputFile(input);
  return runGameOn(fileno(in.get()), setting);
}

testing::AssertionResult sameBytes(const std::string& text, const std::string& expected,
                                   bool startWillDo) {
  std::size_t at = 0;
  while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
  // With "ab" against "abc", `at` stops at 2: a match only if startWillDo. "abcd" never matches.
  if (at == text.size() && (startWillDo || at == expected.size()))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "from byte " << at << " of " << text.size() << " it has \"" << text.substr(at, 80)
         << "\" where " << expected.size() << " bytes of the dialogue have \""
         << expected.substr(at, 80) << '"';
}
