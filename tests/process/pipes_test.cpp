// The game through pipes and a socket: each prompt there before the game waits, each message a
// write of its own, the failure line one write, and a reader or a standard error that went away.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "dialogue.h"
#include "failure_line.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

// A failure line reaches standard error in one write, so that another program writing there cannot
// split it. A socket that keeps the bounds of each write shows them.
TEST_F(FailureLine, IsOneWrite) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    GameResult run;
    EXPECT_TRUE(sameWrites(writesOnASocket(2, c.in, c.out, run), {c.line}));
    EXPECT_TRUE(exitedWith(run, 1));
  }
}

// A failure line written to a pipe that nobody reads any more ends the game by SIGPIPE, as it ends
// any console program whose reader went away.
TEST_F(FailureLine, ToAPipeWithNoReaderEndsTheGameBySigpipe) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    Pipe err = makePipe();
    ASSERT_GE(err.read.get(), 0);
    err.read = Descriptor();
    Game game = startGame([&] { placeStreams(c.in, c.out, err.write.get()); });
    ASSERT_TRUE(game.started());
    EXPECT_TRUE(killedBy(game.wait(), SIGPIPE));
  }
}

TEST(FailedOutput, ReaderThatWentAwayEndsTheGameLikeAnyConsoleProgram) {
  Setting setting;
  setting.output = Output::brokenPipe;
  const GameResult run = runGame(shortestInput, setting);
  EXPECT_TRUE(killedBy(run, SIGPIPE));
  EXPECT_TRUE(sameBytes(run.err, ""));
}

// A script that waits for each prompt before it answers would hang if a prompt stayed in the
// game's buffer.
TEST(ThroughPipes, EachPromptArrivesBeforeTheGameWaitsForAWord) {
  Pipe in = makePipe();
  Pipe out = makePipe();
  ASSERT_GE(in.read.get(), 0);
  ASSERT_GE(out.read.get(), 0);
  Game game = startGame([&] { placeStreams(in.read.get(), out.write.get(), 2); });
  ASSERT_TRUE(game.started());
  in.read = Descriptor();
  out.write = Descriptor();

  std::string screen = readFrom(out.read.get(), firstTurn);
  EXPECT_TRUE(sameBytes(screen, firstTurn));
  for (std::size_t turn = 1; turn <= shortest.size(); ++turn) {
    const std::vector<std::string> words(shortest.begin(), shortest.begin() + turn);
    const std::string expected = upToTheNextWord(words).substr(screen.size());
    EXPECT_TRUE(sent(in.write.get(), words.back() + "\n"));
    const std::string shown = readFrom(out.read.get(), expected);
    EXPECT_TRUE(sameBytes(shown, expected)) << "after " << words.back();
    screen += shown;
  }
  GameResult run = game.wait();
  run.out = screen;
  EXPECT_TRUE(exitedWith(run, 0));
}

// Each message leaves the game in a write of its own as soon as it is complete. A socket that keeps
// the bounds of each write shows them, where a pipe would run them together.
TEST(ThroughASocket, EachMessageIsAWriteOfItsOwn) {
  std::vector<std::string> words = {rules::refusedFrom("idle"), "wlak"};
  words.insert(words.end(), shortest.begin(), shortest.end());
  const File in = inputFile(rules::lines(words));
  GameResult run;
  const std::vector<std::string> writes = writesOnASocket(1, fileno(in.get()), 2, run);
  EXPECT_TRUE(sameWrites(writes, rules::play(words).messages));
  for (const std::string& write : writes) run.out += write;
  EXPECT_TRUE(exitedWith(run, 0));
}

}  // namespace
