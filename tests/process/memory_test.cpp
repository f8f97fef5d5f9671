// Memory running out at each allocation of the game's process in turn, alone and for good.
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "dialogue.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

// Memory may run out at any allocation the game's process makes, from the libraries' start-up on:
// before the first turn, while a word is read, while it is looked up. Each of them fails in turn,
// alone and then from there on for good, in a game with a word of a mebibyte, and wherever memory
// runs out the game either plays on to the right end or stops there: what it wrote is the start of
// the dialogue, the prompt line closed if one was open, with status 1 and one line that says what
// ran out of memory. It never aborts. Where the prompt line was open, the game is played again
// with no room for the line end that closes it: then the write's failure is the one named.
TEST(FailedAllocation, AnyOneEndsTheGameWithItsCause) {
  const std::string word(1 << 20, 'A');
  std::vector<std::string> words = shortest;
  words.insert(words.end() - 1, word);
  const std::string input = rules::lines(words);
  const std::string dialogue = rules::play(words).out();
  const std::string atStart = rules::startFailed + "Cannot allocate memory\n";
  const std::string inTheRead = rules::readFailed + "Cannot allocate memory\n";
  const std::string inTheLookup = rules::lookUpFailed + "Cannot allocate memory\n";

  unsigned long allocations = 0;
  const GameResult whole = runGameShortOfMemory(input, {}, allocations);
  ASSERT_TRUE(exitedWith(whole, 0)) << quoted(whole.err, 0, 200);
  ASSERT_TRUE(sameBytes(whole.out, dialogue));
  ASSERT_GT(allocations, 0u) << "the preloaded library counted nothing";

  for (const bool forGood : {false, true}) {
    std::map<std::string, int> endings;
    for (unsigned long failing = 1; failing <= allocations; ++failing) {
      SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations) +
                   (forGood ? " failing for good" : " failing alone"));
      unsigned long counted = 0;
      const GameResult run = runGameShortOfMemory(input, {failing, forGood}, counted);
      ASSERT_TRUE(endedByItself(run));
      ASSERT_EQ(run.signal, 0) << strsignal(run.signal) << ", " << quoted(run.err, 0, 200);
      EXPECT_GE(counted, failing) << "the allocation to fail never came";
      if (run.exitCode == 0) {
        EXPECT_TRUE(sameBytes(run.out, dialogue));
        EXPECT_TRUE(sameBytes(run.err, ""));
        continue;
      }
      EXPECT_EQ(run.exitCode, 1);
      ++endings[run.err];
      if (run.err == atStart) {
        EXPECT_TRUE(sameBytes(run.out, ""));
        continue;
      }
      ASSERT_TRUE(run.err == inTheRead || run.err == inTheLookup) << quoted(run.err, 0, 200);
      const std::string closed = rules::prompt + "\n";
      ASSERT_GE(run.out.size(), closed.size());
      EXPECT_EQ(run.out.substr(run.out.size() - closed.size()), closed);
      const std::string open = run.out.substr(0, run.out.size() - 1);
      EXPECT_TRUE(sameBytes(open, dialogue, true));

      Setting noRoomToClose;
      noRoomToClose.roomForOutput = open.size();
      const GameResult again =
          runGameShortOfMemory(input, {failing, forGood}, counted, noRoomToClose);
      EXPECT_TRUE(exitedWith(again, 1));
      EXPECT_TRUE(sameBytes(again.out, open));
      EXPECT_TRUE(sameBytes(again.err, rules::writeFailed + "File too large\n"));
    }
    // Each place where memory can run out was reached, so that none passes by being missed.
    SCOPED_TRACE(forGood ? "failing for good" : "failing alone");
    EXPECT_GT(endings[atStart], 0);
    EXPECT_GT(endings[inTheRead], 0);
    EXPECT_GT(endings[inTheLookup], 0);
  }
}

}  // namespace
