// Traces a game with ptrace (tracer.h says what for).
#include "tracer.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Exits the child when it cannot be traced, as under a debugger or strace -f.
constexpr int untraceable = 125;

}  // namespace

TracedRun traceGame(const std::function<void()>& setUp,
                    const std::function<void()>& afterFailedCall) {
  TracedRun traced;
  GameResult& run = traced.run;
  Game game = startGame([&] {
    setUp();
    // LeakSanitizer cannot do its work under a tracer.
    addSanitizerOption("detect_leaks=0");
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      dprintf(2, "%s", std::strerror(errno));
      _exit(untraceable);
    }
  });
  // The whole game gets one wait's time: one that loops on its calls never waits for long at a
  // stop, but is a hang all the same.
  const auto end = std::chrono::steady_clock::now() + patienceLeft();
  // The first stop is at the exec; then the game stops at the entry and the exit of every
  // system call.
  bool atExec = true;
  int status = 0;
  while (game.waitForChange(status, end)) {
    if (!WIFSTOPPED(status)) {
      recordEnd(status, run);
      break;
    }
    int signal = 0;
    if (atExec) {
      if (ptrace(PTRACE_SETOPTIONS, game.pid(), nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        traced.cannotTrace = std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno);
      atExec = false;
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call;
      if (ptrace(PTRACE_GET_SYSCALL_INFO, game.pid(), sizeof call, &call) <= 0) {
        traced.cannotTrace = std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno);
      } else if (call.op == PTRACE_SYSCALL_INFO_ENTRY &&
                 (call.entry.nr == SYS_write || call.entry.nr == SYS_writev) &&
                 call.entry.args[0] == STDERR_FILENO) {
        ++traced.writesToError;
      } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && call.exit.is_error) {
        ++traced.failedCalls;
        if (afterFailedCall) afterFailedCall();
      }
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, game.pid(), nullptr, signal);
  }
  run.timedOut = run.exitCode == -1 && run.signal == 0;
  if (run.exitCode == untraceable) traced.cannotTrace = "PTRACE_TRACEME";
  return traced;
}
