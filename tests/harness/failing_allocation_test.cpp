// The preloaded library that makes allocations fail, tried on allocation_probe, whose last five
// allocations are known: it fails the chosen call alone, or that call and every one after it,
// whichever function makes it, and it leaves uncounted what another preloaded library allocates
// as it starts.
#include <gtest/gtest.h>

#include <string>

#include "game_process.h"

namespace {

// Runs the probe short of memory as `shortage` says, with `alsoPreloaded` preloaded between the
// tests' two libraries, and returns what it wrote; `counted` gets the library's count.
std::string probe(Shortage shortage, unsigned long& counted, const char* alsoPreloaded = "") {
  Setting setting;
  setting.program = ALLOCATION_PROBE;
  setting.alsoInChild = [&] { extendEnvironment("LD_PRELOAD", "", alsoPreloaded, ' '); };
  const GameResult run = runGameShortOfMemory("", shortage, counted, setting);
  EXPECT_TRUE(exitedWith(run, 0));
  return run.out;
}

TEST(FailingAllocation, FailsTheChosenCallAloneOrForGood) {
  unsigned long calls = 0;
  ASSERT_EQ(probe({}, calls), "+++++");
  ASSERT_GE(calls, 5u) << "the library counted fewer calls than the probe made";
  // The probe's calls are the last five counted: calloc is the fourth from the end.
  unsigned long counted = 0;
  EXPECT_EQ(probe({calls - 3, false}, counted), "+-+++");
  EXPECT_EQ(counted, calls - 3) << "the count written when the call failed";
  EXPECT_EQ(probe({calls - 3, true}, counted), "+----");
  EXPECT_EQ(probe({calls - 1, false}, counted), "+++-+") << "operator new";
  EXPECT_EQ(probe({calls, false}, counted), "++++-") << "operator new[]";
  EXPECT_EQ(probe({calls - 4, true}, counted), "-----");
}

TEST(FailingAllocation, LeavesOtherPreloadsStartUpUncounted) {
  unsigned long alone = 0;
  ASSERT_EQ(probe({}, alone), "+++++");
  unsigned long withOther = 0;
  EXPECT_EQ(probe({}, withOther, ALLOCATES_WHEN_IT_STARTS), "+++++");
  EXPECT_EQ(withOther, alone);
  unsigned long counted = 0;
  EXPECT_EQ(probe({alone - 3, false}, counted, ALLOCATES_WHEN_IT_STARTS), "+-+++");
}

}  // namespace
