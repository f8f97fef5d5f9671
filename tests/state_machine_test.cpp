/*
 * Checks the name lookup and the table of moves against answers written out by hand. The lookup
 * tests search either one shared list, copied from stateNames, or a short list of their own. Table
 * tests that need the index of a named state get it from that same lookup, so their results mean
 * something only while the lookup works.
 */
#include "state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> states(stateNames.begin(), stateNames.end());

TEST(GetStateIdFromName, FindsEveryNameAtItsIndex) {
  const std::vector<std::string> expected = {"idle",  "walk", "run",  "fall",
                                             "fight", "lose", "getup"};
  // A wrong name or order ends the test here, because the indices checked below depend on both.
  ASSERT_EQ(states, expected);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(getStateIdFromName(expected[i], states), i) << expected[i];
  }
}

TEST(GetStateIdFromName, ComparesByteForByte) {
  const char* const misses[] = {"Walk",   "WALK",   "idlE", "",      " walk", "walk ",
                                "walk\n", "\twalk", "wal",  "walks", "lose.", "ídle"};
  for (const char* name : misses) {
    EXPECT_EQ(getStateIdFromName(name, states), -1) << '"' << name << '"';
  }
  // A NUL byte is an ordinary byte: "idle" followed by NUL is not "idle".
  EXPECT_EQ(getStateIdFromName(std::string("idle\0", 5), states), -1);
}

TEST(GetStateIdFromName, EmptyListHasNoNames) {
  for (const char* name : {"idle", "walk", "", "x"}) {
    EXPECT_EQ(getStateIdFromName(name, {}), -1) << '"' << name << '"';
  }
}

TEST(GetStateIdFromName, SearchesTheListItIsGiven) {
  EXPECT_EQ(getStateIdFromName("b", {"a", "b", "c"}), 1);
  EXPECT_EQ(getStateIdFromName("idle", {"a", "b", "c"}), -1);
}

// The name must be spelt exactly as in the list: a miss gives -1, which would index outside
// allowedMoves.
int id(const char* name) { return getStateIdFromName(name, states); }

TEST(AllowedMoves, Cells) {
  struct Cell {
    const char* from;
    const char* to;
    bool allowed;
  };
  // Direction matters, as the row is the state left and the column the state entered: "run" to
  // "idle" is allowed, "idle" to "run" is not.
  const Cell cells[] = {
      {"idle", "walk", true},   {"idle", "run", false},  {"idle", "lose", false},
      {"fall", "lose", true},   {"fall", "idle", false}, {"fight", "getup", false},
      {"walk", "lose", true},   {"fight", "lose", true}, {"run", "lose", false},
      {"walk", "getup", false}, {"run", "idle", true},   {"fight", "walk", false},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(allowedMoves[id(c.from)][id(c.to)], c.allowed) << c.from << " -> " << c.to;
  }
}

TEST(AllowedMoves, StayingIsAlwaysAllowed) {
  for (int i = 0; i < count; ++i) EXPECT_TRUE(allowedMoves[i][i]) << states[i];
}

TEST(AllowedMoves, GetupIsEnteredOnlyFromLoseAndItself) {
  for (int from = 0; from < count; ++from) {
    // From "fight" this is false, from "lose" true.
    const bool expected = states[from] == "lose" || states[from] == "getup";
    EXPECT_EQ(allowedMoves[from][id("getup")], expected) << states[from];
  }
}

TEST(AllowedMoves, LoseAllowsEveryMove) {
  for (int to = 0; to < count; ++to) EXPECT_TRUE(allowedMoves[id("lose")][to]) << states[to];
}

}  // namespace
