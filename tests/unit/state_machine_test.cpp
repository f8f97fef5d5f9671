// The state machine against the rules written out in game_rules.h: the seven names in order,
// every cell of the table of moves, and the lookup of a name, byte for byte and in any list.
#include "state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_rules.h"

namespace {

TEST(States, AreTheSevenNamesInOrder) {
  ASSERT_EQ(count, rules::stateCount);
  const std::vector<std::string> states = makeStates();
  ASSERT_EQ(states.size(), static_cast<std::size_t>(rules::stateCount));
  for (int i = 0; i < rules::stateCount; ++i) {
    EXPECT_EQ(stateNames[i], rules::names[i]) << "state " << i;
    EXPECT_EQ(states[i], rules::names[i]) << "state " << i;
  }
}

TEST(AllowedMoves, IsTheTableOfMoves) {
  for (int from = 0; from < rules::stateCount; ++from) {
    for (int to = 0; to < rules::stateCount; ++to) {
      EXPECT_EQ(allowedMoves[from][to], rules::moves[from][to])
          << rules::names[from] << " -> " << rules::names[to];
    }
  }
}

TEST(GetStateIdFromName, FindsEveryNameAtItsIndex) {
  for (int i = 0; i < rules::stateCount; ++i) {
    EXPECT_EQ(getStateIdFromName(rules::names[i], makeStates()), i) << rules::names[i];
  }
}

TEST(GetStateIdFromName, ComparesByteForByte) {
  const char* const misses[] = {"Walk", "WALK", "idlE", "", "wal", "walks", "lose.", "ídle"};
  for (const char* name : misses) {
    EXPECT_EQ(getStateIdFromName(name, makeStates()), -1) << '"' << name << '"';
  }
  // White space of every kind, and NUL, are ordinary bytes: no name is found with one before it
  // or after it.
  const std::string spaces[] = {" ", "\t", "\n", "\r", "\v", "\f", std::string(1, '\0')};
  for (const std::string& space : spaces) {
    for (const std::string& name : {space + "idle", "idle" + space, space + "lose", "lose" + space})
      EXPECT_EQ(getStateIdFromName(name, makeStates()), -1) << '"' << name << '"';
  }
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

}  // namespace
