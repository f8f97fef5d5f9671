// Stands in for a program built for another architecture, which lies beside it as PROGRAM.real,
// and runs that under qemu-user with the same arguments: so the tests, which start the game, the
// known-wrong games and the allocation probe by their paths, run them emulated. The machine's
// kernel runs this one itself; it is static, so that no library preloaded for the program (the
// allocation preload, stdbuf's) is loaded into it, and qemu, static too, leaves the preload to
// the program's own loader. QEMU and SYSROOT are given when it is built.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::string qemu = QEMU;
  std::string option = "-L";
  std::string sysroot = SYSROOT;
  std::string real = std::string(argv[0]) + ".real";
  std::vector<char*> words = {qemu.data(), option.data(), sysroot.data(), real.data()};
  for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
  words.push_back(nullptr);
  execv(words[0], words.data());
  std::perror(QEMU);
  return 127;
}
