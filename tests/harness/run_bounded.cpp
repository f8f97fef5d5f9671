// Runs a command as a test, for the scripts that the tests run: it passes when the command exits
// with the status due and its output (standard output and error together) holds the pattern.
// The command gets a temporary folder of its own as TMPDIR, which is removed after, a time and an
// amount of output past which it is stopped and fails, and every process it leaves behind is
// ended. Usage: run_bounded SECONDS STATUS PATTERN COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "children.h"

namespace {

// Far more than any script's right answer: past it, the script has gone wrong.
constexpr std::size_t outputBound = 1 << 20;

int removeOne(const char* path, const struct stat*, int, FTW*) { return remove(path); }

int fail(const std::string& why) {
  std::fprintf(stderr, "run_bounded: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return fail("usage: run_bounded SECONDS STATUS PATTERN COMMAND [ARGUMENT...]");
  const std::chrono::seconds patience(std::atoi(argv[1]));
  const int due = std::atoi(argv[2]);
  const std::regex pattern(argv[3]);
  if (!becomeSubreaper()) return fail(std::string("cannot be a subreaper: ") + strerror(errno));
  const char* tmp = std::getenv("TMPDIR");
  std::string folder =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stategame-script-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr)
    return fail("no temporary folder in " + folder + ": " + strerror(errno));
  int ends[2];
  // Only this end does not block: the command writes as to any pipe.
  if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)
    return fail(std::string("no pipe: ") + strerror(errno));

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!dieWithParent(parent)) _exit(127);
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    setenv("TMPDIR", folder.c_str(), 1);
    execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    _exit(127);
  }
  close(ends[1]);

  // Read until the command has ended, and then what it left in the pipe: a process that it left
  // behind may hold the pipe open for good.
  std::string output;
  std::string why;
  int status = 0;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + patience;
  while (why.empty()) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    pollfd p = {ends[0], POLLIN, 0};
    poll(&p, 1, ended ? 0 : 50);
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0 && output.size() <= outputBound)
      output.append(buffer, static_cast<std::size_t>(n));
    if (output.size() > outputBound)
      why = "the command wrote more than " + std::to_string(outputBound) + " bytes";
    else if (ended)
      break;
    else if (std::chrono::steady_clock::now() >= end)
      why = "the command was still running after " + std::to_string(patience.count()) + " s";
  }
  close(ends[0]);
  if (!endEveryChild()) why = "the command's processes kept starting others";
  nftw(folder.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);

  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (!why.empty()) return fail(why);
  if (WIFSIGNALED(status))
    return fail("the command was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                strsignal(WTERMSIG(status)) + ")");
  if (WEXITSTATUS(status) != due)
    return fail("the command exited with status " + std::to_string(WEXITSTATUS(status)) +
                " where " + std::to_string(due) + " was due");
  if (!std::regex_search(output, pattern))
    return fail(std::string("the output has nothing that matches ") + argv[3]);
  return 0;
}
