// Runs a program once with a file as its standard input and its output going to /dev/null or into
// a pipe that this process drains, and prints its wall time in seconds and its peak resident memory
// in KiB, on one line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[2], "null") != 0 && std::strcmp(argv[2], "pipe") != 0)) {
    std::fprintf(stderr, "usage: measure INPUT null|pipe PROGRAM [ARG...]\n");
    return 2;
  }
  const bool toPipe = std::strcmp(argv[2], "pipe") == 0;
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  int ends[2] = {-1, -1};
  if (toPipe) {
    if (pipe2(ends, O_CLOEXEC) != 0) ends[1] = -1;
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
  // posix_spawn returns its error rather than setting errno.
  if (const int error = posix_spawn(&pid, argv[3], &actions, nullptr, argv + 3, environ)) {
    std::fprintf(stderr, "measure: cannot start %s: %s\n", argv[3], std::strerror(error));
    return 1;
  }
  close(in);
  close(ends[1]);
  if (toPipe) {
    static char buffer[1 << 16];
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
  }
  int status;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("measure: cannot wait for the program");
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "measure: %s did not finish its game\n", argv[3]);
    return 1;
  }
  std::printf("%.4f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
