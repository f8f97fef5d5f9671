// Finds and ends a test's children (children.h says what for).
#include "children.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The processes whose parent is this one, from /proc.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (proc == nullptr) return found;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc.get())) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command's name, in parentheses, may hold anything: the state and then the parent's id
    // come after the last parenthesis.
    const std::size_t after = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (after != std::string::npos &&
        std::sscanf(line.c_str() + after + 1, " %c %ld", &state, &parent) == 2 && parent == self)
      found.push_back(pid);
  }
  return found;
}

}  // namespace

bool becomeSubreaper() { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

bool dieWithParent(pid_t parent) {
  return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

bool endEveryChild() {
  // A process that forks as it is killed leaves its child to the next round.
  for (int round = 0; round < 100; ++round) {
    const std::vector<pid_t> left = children();
    if (left.empty()) return true;
    for (const pid_t pid : left) kill(pid, SIGKILL);
    for (const pid_t pid : left) waitpid(pid, nullptr, __WALL);
  }
  return false;
}
