// The helpers that decide whether a game passed, tried on answers known to be right and answers
// known to be wrong: each wrong one here would let a faulty game through if the helper took it.
#include "game_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a failed check says.
std::string said(const testing::AssertionResult& result) { return result.message(); }

TEST(SameBytes, PassesOnlyTheSameBytes) {
  EXPECT_TRUE(sameBytes("", ""));
  EXPECT_TRUE(sameBytes("goodbye\n", "goodbye\n"));
  const struct {
    std::string text;
    std::string expected;
  } wrong[] = {
      {"goodbye", "goodbye\n"},      // a start of what was due
      {"goodbye\n\n", "goodbye\n"},  // more than was due
      {"", "goodbye\n"},
      {"goodbye\n", ""},
      {"goodbyE\n", "goodbye\n"},
      {std::string("a\0b", 3), std::string("a\0c", 3)},
  };
  for (const auto& c : wrong) {
    EXPECT_FALSE(sameBytes(c.text, c.expected))
        << quoted(c.text, 0) << " for " << quoted(c.expected, 0);
    EXPECT_FALSE(sameBytes(c.expected, c.text))
        << quoted(c.expected, 0) << " for " << quoted(c.text, 0);
  }
}

TEST(SameBytes, TakesAStartOnlyWhenAskedTo) {
  EXPECT_TRUE(sameBytes("good", "goodbye\n", true));
  EXPECT_TRUE(sameBytes("", "goodbye\n", true));
  EXPECT_FALSE(sameBytes("goodbye\n!", "goodbye\n", true));
  EXPECT_FALSE(sameBytes("gold", "goodbye\n", true));
}

// A failure says where the two part and quotes a little of each from a few bytes before there,
// escaped, however long the two are.
TEST(SameBytes, SaysWhereTheyPartInFewWords) {
  EXPECT_EQ(said(sameBytes("You are\tin", "You are in\n")),
            "they part at byte 7: from byte 0, the 10 bytes written have \"You are\\x09in\" where "
            "the 11 expected have \"You are in\\n\"");
  const std::string long1(1 << 20, 'a');
  std::string long2 = long1;
  long2[500000] = 'b';
  const std::string message = said(sameBytes(long1, long2));
  EXPECT_NE(message.find("they part at byte 500000: from byte 499980"), std::string::npos)
      << message;
  EXPECT_LT(message.size(), 300u);
}

TEST(SameWrites, PassesOnlyTheSameWrites) {
  const std::vector<std::string> due = {"You are in the idle state....\n", "\nWhat? "};
  EXPECT_TRUE(sameWrites(due, due));
  const std::vector<std::string> wrong[] = {
      {"You are in the idle state....\n\nWhat? "},            // two messages in one write
      {"You are in the idle state....\n", "\nWhat", "? "},    // one message in two writes
      {"You are in the idle state....\n"},                    // a write short
      {"You are in the idle state....\n", "\nWhat? ", "\n"},  // a write too many
      {"You are in the idle state....\n", "\nWhat?"},         // a byte short
      {},
  };
  for (const std::vector<std::string>& writes : wrong) {
    EXPECT_FALSE(sameWrites(writes, due)) << writes.size() << " writes";
  }
  EXPECT_EQ(said(sameWrites(wrong[0], due)),
            "write 0: they part at byte 30: from byte 10, the 37 bytes written have \" the idle "
            "state....\\n\\nWhat? \" where the 30 expected have \" the idle state....\\n\"");
  EXPECT_EQ(said(sameWrites(wrong[2], due)), "write 1 never came: \"\\nWhat? \"");
  EXPECT_EQ(said(sameWrites(wrong[3], due)), "write 2 is one too many: \"\\n\"");
}

// How a game ended, as the tests read it: only an exit by itself with the status due passes, and
// a game that was still running or wrote too much is said to have been so, with the last of what
// it wrote.
TEST(ExitedWith, PassesOnlyTheStatusDue) {
  GameResult run;
  run.exitCode = 0;
  EXPECT_TRUE(exitedWith(run, 0));
  EXPECT_EQ(said(exitedWith(run, 1)), "the game exited with status 0 where 1 was due");

  GameResult killed;
  killed.signal = SIGABRT;
  EXPECT_FALSE(exitedWith(killed, 0));
  EXPECT_NE(said(exitedWith(killed, 1)).find("signal 6"), std::string::npos);

  GameResult running;
  running.timedOut = true;
  running.out = std::string(100, 'x') + "What state would you like to go to? ";
  const std::string message = said(exitedWith(running, 1));
  EXPECT_EQ(message.find("the game was still running when the test had waited"), 0u) << message;
  EXPECT_NE(message.find("the last of the 136 bytes it wrote to its standard output: ...\"xxxx"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("go to? \""), std::string::npos) << message;
  EXPECT_FALSE(endedByItself(running));
  running.notWaitedFor = true;
  EXPECT_EQ(said(exitedWith(running, 1)).find("the game had not ended, and the test did not wait"),
            0u);

  GameResult tooMuch;
  tooMuch.wroteTooMuch = true;
  tooMuch.signal = SIGXFSZ;
  EXPECT_EQ(said(exitedWith(tooMuch, 0)).find("the game wrote more than 8388608 bytes"), 0u);
  EXPECT_FALSE(killedBy(tooMuch, SIGXFSZ));
}

TEST(KilledBy, PassesOnlyTheSignalDue) {
  GameResult run;
  run.signal = SIGPIPE;
  EXPECT_TRUE(killedBy(run, SIGPIPE));
  EXPECT_FALSE(killedBy(run, SIGHUP));
  GameResult exited;
  exited.exitCode = 0;
  EXPECT_FALSE(killedBy(exited, SIGPIPE));
  GameResult running;
  running.timedOut = true;
  EXPECT_FALSE(killedBy(running, SIGPIPE));
}

// Each status is told from every other, not only zero from the rest, and each signal likewise.
TEST(ExitedWith, TellsEachStatusAndSignalFromEveryOther) {
  const int statuses[] = {0, 1, 2, 3, 127};
  for (const int got : statuses) {
    for (const int due : statuses) {
      GameResult run;
      run.exitCode = got;
      EXPECT_EQ(static_cast<bool>(exitedWith(run, due)), got == due) << got << " for " << due;
    }
  }
  const int signals[] = {SIGPIPE, SIGHUP, SIGXFSZ, SIGABRT, SIGKILL};
  for (const int got : signals) {
    for (const int due : signals) {
      GameResult run;
      run.signal = got;
      EXPECT_EQ(static_cast<bool>(killedBy(run, due)), got == due) << got << " for " << due;
    }
  }
}

// A process that the game leaves behind, in a session of its own and deaf to SIGHUP and SIGTERM,
// is ended and reaped with the game: by the time the game has been waited for when it exits by
// itself, and by the time the game goes out of scope when the test gives up on it.
TEST(Game, EndsEveryProcessTheGameLeftBehind) {
  for (const bool exits : {true, false}) {
    SCOPED_TRACE(exits ? "the game exits" : "the game waits for good");
    const Descriptor nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    Pipe out = makePipe();
    pid_t left = 0;
    {
      Game game = startGame([&] { placeStreams(nothing.get(), out.write.get(), 2); },
                            exits ? std::vector<std::string>{"exit"} : std::vector<std::string>{},
                            {}, LEAVES_A_PROCESS);
      ASSERT_TRUE(game.started());
      out.write = Descriptor();
      left = static_cast<pid_t>(std::atoi(readFrom(out.read.get(), "\n").c_str()));
      ASSERT_GT(left, 0) << "the process left behind did not say which it is";
      if (exits) {
        EXPECT_TRUE(exitedWith(game.wait(), 0));
        EXPECT_EQ(kill(left, 0), -1) << "process " << left << " is still there";
      }
    }
    EXPECT_EQ(kill(left, 0), -1) << "process " << left << " is still there";
    EXPECT_EQ(errno, ESRCH);
    kill(left, SIGKILL);
  }
}

TEST(Quoted, EscapesWhatDoesNotPrintAndStopsAtItsSize) {
  EXPECT_EQ(quoted(std::string("a\"b\\c\n\r\0\xff", 9), 0), "\"a\\\"b\\\\c\\n\\x0d\\x00\\xff\"");
  EXPECT_EQ(quoted("abcdef", 2, 3), "\"cde\"...");
  EXPECT_EQ(quoted("abc", 5), "\"\"");
}

}  // namespace
