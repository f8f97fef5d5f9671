#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() { return Clock::now() + std::chrono::seconds(waitSeconds); }

}  // namespace

pid_t startGame(const std::function<void()>& setUp, const std::vector<std::string>& arguments) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words = {"stategame"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid != 0) return pid;
  setUp();
  signal(SIGPIPE, SIG_DFL);
  execv(STATEGAME_PATH, argv.data());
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
      close(i);
    }
  }
}

bool waitForChange(pid_t pid, int& status) {
  const auto end = deadline();
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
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
  if (pid < 0) return run;
  if (waitForChange(pid, status)) {
    recordEnd(status, run);
  } else {
    run.timedOut = true;
  }
  return run;
}

std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

std::string readRest(int fd) {
  const auto end = deadline();
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return text;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::FILE* inputFile(const std::string& input) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::fflush(file);
  lseek(fileno(file), 0, SEEK_SET);
  return file;
}

GameResult runGameOn(int in, const Setting& setting) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int outFd = fileno(out);
  int errFd = fileno(err);
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (setting.output == Output::devFull) outFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (setting.output == Output::closed) outFd = -1;
  if (setting.output == Output::brokenPipe && pipe2(outPipe, O_CLOEXEC) == 0) {
    close(outPipe[0]);
    outFd = outPipe[1];
  }
  if (setting.roomForOutput && pipe2(errPipe, O_CLOEXEC) == 0) errFd = errPipe[1];

  const pid_t pid = startGame(
      [&] {
        placeStreams(in, outFd, errFd);
        if (setting.roomForOutput) {
          signal(SIGXFSZ, SIG_IGN);
          const rlimit limit = {*setting.roomForOutput, *setting.roomForOutput};
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setting.alsoInChild) setting.alsoInChild();
      },
      setting.arguments);
  std::string errText;
  if (errPipe[1] >= 0) {
    close(errPipe[1]);
    errText = readRest(errPipe[0]);
    close(errPipe[0]);
  }
  GameResult run = waitForGame(pid);
  if (setting.output == Output::devFull) close(outFd);
  if (setting.output == Output::brokenPipe) close(outPipe[1]);
  run.out = readAll(out);
  run.err = setting.roomForOutput ? errText : readAll(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

GameResult runGame(const std::string& input, const Setting& setting) {
  std::FILE* in = inputFile(input);
  GameResult run = runGameOn(fileno(in), setting);
  std::fclose(in);
  return run;
}
