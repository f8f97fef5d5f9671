#include "game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

pid_t startGame(const std::function<void()>& setUp) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setUp();
  // The test runner may have been started with SIGPIPE ignored; the game must meet a closed pipe
  // the way it would from a shell.
  signal(SIGPIPE, SIG_DFL);
  execl(STATEGAME_PATH, "stategame", static_cast<char*>(nullptr));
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

GameResult waitForGame(pid_t pid, double timeoutSeconds) {
  GameResult run;
  if (pid < 0) return run;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timedOut = true;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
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

std::FILE* inputFile(const std::string& input) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::fflush(file);
  lseek(fileno(file), 0, SEEK_SET);
  return file;
}

GameResult runGameOn(int in, Output output, const std::function<void()>& alsoInChild) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int outFd = fileno(out);
  int pipeEnds[2] = {-1, -1};
  if (output == Output::devFull) outFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (output == Output::closed) outFd = -1;
  if (output == Output::brokenPipe && pipe2(pipeEnds, O_CLOEXEC) == 0) {
    close(pipeEnds[0]);
    outFd = pipeEnds[1];
  }

  GameResult run = waitForGame(startGame([&] {
    placeStreams(in, outFd, fileno(err));
    if (alsoInChild) alsoInChild();
  }));
  if (output == Output::devFull) close(outFd);
  if (output == Output::brokenPipe) close(pipeEnds[1]);
  run.out = readAll(out);
  run.err = readAll(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

GameResult runGame(const std::string& input, Output output,
                   const std::function<void()>& alsoInChild) {
  std::FILE* in = inputFile(input);
  GameResult run = runGameOn(fileno(in), output, alsoInChild);
  std::fclose(in);
  return run;
}
