// Whether the game under test can be run at all, which every other process test requires.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "dialogue.h"
#include "game_process.h"

namespace {

// Every other process test requires this one: when the game cannot be run at all (it is not
// there, is no program, or dies before it writes a byte), or does not end by itself on the
// shortest game (it hangs, or writes without end), they are not run, rather than each fail the
// same way or wait out its time. A game that runs but plays wrong passes here, and fails every
// test that sees its fault.
TEST(GameUnderTest, CanBeRun) {
  const std::string why = whyNoGame();
  ASSERT_TRUE(why.empty()) << why;
  const GameResult run = runGame(shortestInput);
  ASSERT_TRUE(endedByItself(run));
  if (!run.out.empty()) return;
  EXPECT_EQ(run.signal, 0) << "the game was killed by " << strsignal(run.signal)
                           << " before it wrote anything";
  EXPECT_NE(run.exitCode, 126) << "the game could not be run: " << quoted(run.err, 0, 200);
  EXPECT_NE(run.exitCode, 127) << "the game could not be run: " << quoted(run.err, 0, 200);
}

}  // namespace
