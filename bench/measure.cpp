// Runs a program several times with a file as its standard input and its output going to /dev/null
// or into a pipe that this process drains, and prints the median wall time in seconds and the
// largest peak resident memory in KiB, on one line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 5 || (std::strcmp(argv[2], "null") != 0 && std::strcmp(argv[2], "pipe") != 0)) {
    std::fprintf(stderr, "usage: measure INPUT null|pipe RUNS PROGRAM [ARG...]\n");
    return 2;
  }
  const bool toPipe = std::strcmp(argv[2], "pipe") == 0;
  const int runs = std::atoi(argv[3]);
  std::vector<double> seconds;
  long peakKib = 0;

  for (int run = 0; run < runs; ++run) {
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    int ends[2] = {-1, -1};
    if (toPipe) {
      if (pipe2(ends, O_CLOEXEC) != 0) return 1;
    } else {
      ends[1] = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (in < 0 || ends[1] < 0) {
      std::perror("measure");
      return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[4], &actions, nullptr, argv + 4, environ) != 0) {
      std::perror("measure: cannot start the program");
      return 1;
    }
    close(in);
    close(ends[1]);
    if (toPipe) {
      static char buffer[1 << 16];
      while (read(ends[0], buffer, sizeof buffer) > 0) {
      }
      close(ends[0]);
    }
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakKib = std::max(peakKib, usage.ru_maxrss);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "measure: %s did not finish its game\n", argv[4]);
      return 1;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.4f %ld\n", seconds[seconds.size() / 2], peakKib);
  return 0;
}
