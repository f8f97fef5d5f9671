#include "game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

extern char** environ;

pid_t startGame(int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int sources[] = {in, out, err};
  // Each source is first copied above all of them, so that placing one on 0, 1 or 2 cannot
  // overwrite another that is still to be placed.
  const int spare = std::max({in, out, err, 2}) + 1;
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0) posix_spawn_file_actions_adddup2(&actions, sources[i], spare + i);
  }
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, spare + i, i);
      posix_spawn_file_actions_addclose(&actions, spare + i);
    } else {
      posix_spawn_file_actions_addclose(&actions, i);
    }
  }

  // The test runner may have been started with SIGPIPE ignored; the game must meet a closed pipe
  // the way it would from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char name[] = "stategame";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, STATEGAME_PATH, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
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

GameResult runGameOn(int in, Output output) {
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

  GameResult run = waitForGame(startGame(in, outFd, fileno(err)));
  if (output == Output::devFull) close(outFd);
  if (output == Output::brokenPipe) close(pipeEnds[1]);
  run.out = readAll(out);
  run.err = readAll(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

std::FILE* inputFile(const std::string& input) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::fflush(file);
  lseek(fileno(file), 0, SEEK_SET);
  return file;
}

GameResult runGame(const std::string& input, Output output) {
  std::FILE* in = inputFile(input);
  GameResult run = runGameOn(fileno(in), output);
  std::fclose(in);
  return run;
}
