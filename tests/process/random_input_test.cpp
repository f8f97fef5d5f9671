// Feeds the game 300 seeded random inputs (random bytes, names in random letter case, every kind of
// white space, long words, games that end and games that don't) and checks that every run ends
// promptly and cleanly and that every byte it writes is what the game's dialogue allows. The first
// failing run stops the test and prints the seed and the input; STATEGAME_SEED=N replays the runs
// of another seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game_process.h"
#include "game_rules.h"

namespace {

std::string randomInput(std::mt19937& rng) {
  auto below = [&](std::uint32_t n) { return rng() % n; };
  std::string input;
  if (below(8) == 0) {
    for (std::uint32_t n = below(400); n > 0; --n) input += static_cast<char>(rng());
    return input;
  }
  const char* const spaces[] = {" ", "\t", "\r", "\v", "\f", "\n", "\n\n", "\r\n", " \t\f\n"};
  for (std::uint32_t words = below(40); words > 0; --words) {
    if (below(4) == 0) input += spaces[below(9)];
    std::string word = rules::names[below(rules::stateCount)];
    switch (below(10)) {
      case 0:  // any bytes at all, white space and NUL included
        word.clear();
        for (std::uint32_t n = 1 + below(20); n > 0; --n) word += static_cast<char>(rng());
        break;
      case 1:  // long enough to overflow every buffer on the way
        word.assign(1000 + below(70000), static_cast<char>('a' + below(26)));
        break;
      case 2:
      case 3:  // a state name in random letter case
        for (char& c : word) {
          if (below(3) == 0) c = static_cast<char>(c - 'a' + 'A');
        }
        break;
    }
    input += word;
    input += spaces[below(9)];
  }
  // From every state that can be current, these three words end the game.
  if (below(2) == 0) input += "idle walk lose\n";
  if (below(4) == 0) input += "trailing words";
  return input;
}

// Checks the run against what the game must write for this input: a state line and a prompt every
// turn, then nothing or one of the two refusals echoing the word; "Game Over... goodbye" last and
// only with status 0; a closing line end only with status 1.
testing::AssertionResult followsTheDialogue(const std::string& input, const GameResult& run) {
  const rules::Game expected = rules::play(rules::wordsOf(input));
  if (testing::AssertionResult ended = exitedWith(run, expected.status); !ended) return ended;
  if (testing::AssertionResult quiet = sameBytes(run.err, ""); !quiet)
    return testing::AssertionFailure() << "standard error: " << quiet.message();
  return sameBytes(run.out, expected.out());
}

TEST(RandomInput, EveryRunEndsCleanlyAndFollowsTheDialogue) {
  // STATEGAME_SEED=N replays the runs of another seed.
  const char* seedText = std::getenv("STATEGAME_SEED");
  const std::uint32_t seed = seedText != nullptr
                                 ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 10))
                                 : 20261220;
  std::mt19937 rng(seed);
  int finished = 0;
  int unfinished = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string input = randomInput(rng);
    const GameResult run = runGame(input);
    // The first failing run says all there is to say, and a game that hangs would make each of
    // the others wait out its time.
    ASSERT_TRUE(followsTheDialogue(input, run))
        << "seed " << seed << ", run " << i << ", input of " << input.size()
        << " bytes: " << quoted(input, 0, 2000);
    (run.exitCode == 0 ? finished : unfinished)++;
  }
  // Both endings must have been exercised for the runs to mean much.
  EXPECT_GT(finished, 30);
  EXPECT_GT(unfinished, 30);
}

}  // namespace
