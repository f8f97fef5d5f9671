// A stand-in for a game that leaves a process behind, for game_process_test: it starts one in a
// session of its own, which ignores SIGHUP and SIGTERM and waits for good, and writes that
// process's id to standard output. Then it waits for good too, or, given "exit", exits with 0.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  const pid_t left = fork();
  if (left == 0) {
    setsid();
    for (;;) pause();
  }
  std::printf("%d\n", static_cast<int>(left));
  std::fflush(stdout);
  if (argc > 1 && std::strcmp(argv[1], "exit") == 0) return 0;
  for (;;) pause();
}
