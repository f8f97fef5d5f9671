// A word that outgrows the memory that an address-space limit leaves the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "dialogue.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

// NUL bytes are not white space, so /dev/zero is one word that never ends: reading it runs out of
// memory, and that is a failed read, not the end of the input.
TEST(FailedInput, WordThatOutgrowsMemoryIsReported) {
  const Descriptor zeros(open("/dev/zero", O_RDONLY | O_CLOEXEC));
  ASSERT_GE(zeros.get(), 0);
  Setting setting;
  setting.alsoInChild = [] {
    const rlimit limit = {64 << 20, 64 << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const GameResult run = runGameOn(zeros.get(), setting);
  EXPECT_TRUE(exitedWith(run, 1));
  EXPECT_TRUE(sameBytes(run.out, firstTurn + "\n"));
  EXPECT_TRUE(sameBytes(run.err, rules::readFailed + "Cannot allocate memory\n"));
}

}  // namespace
