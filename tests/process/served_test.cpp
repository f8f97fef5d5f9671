// Each read and each write of a short game failing in turn, with each cause that a console
// program meets, and reads and writes that come out short: the game's calls on its standard
// streams are served by the test (served.h).
#include "served.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

// A game of every kind of turn: a word that names no state, a refused move, accepted moves, the
// goodbye.
const std::vector<std::string> words = [] {
  std::vector<std::string> all = {"Walk", rules::refusedFrom("idle")};
  all.insert(all.end(), shortest.begin(), shortest.end());
  return all;
}();
const std::string input = rules::lines(words);

// What the game writes when it has been given `given` of the input and its next read fails: the
// words that ended within it are played, one that the failure cut short is not, and the open
// prompt line is closed.
std::string cutAt(const std::string& given) {
  std::vector<std::string> played = rules::wordsOf(given);
  if (!given.empty() && !rules::isSpace(given.back()) && !played.empty()) played.pop_back();
  return upToTheNextWord(played) + "\n";
}

// Checks one run that was to fail: the game's output is `out`, nothing came after the failed call,
// one failure line named its cause, and the game exited with 1.
void expectFailure(const ServedRun& served, const std::string& out, const std::string& line) {
  ASSERT_EQ(served.cannotServe, "") << "cannot serve the game's calls";
  EXPECT_TRUE(exitedWith(served.run, 1));
  EXPECT_TRUE(sameBytes(served.run.out, out));
  EXPECT_TRUE(sameBytes(served.run.err, line));
  EXPECT_EQ(served.writesToError, 1);
  EXPECT_EQ(served.readsAfterFailure, 0) << "reads after the call that failed";
  EXPECT_EQ(served.writesAfterFailure, 0) << "writes after the write that failed";
}

// Checks one run that was to play the whole game.
void expectWholeGame(const ServedRun& served) {
  ASSERT_EQ(served.cannotServe, "") << "cannot serve the game's calls";
  const rules::Game game = rules::play(words);
  EXPECT_TRUE(exitedWith(served.run, game.status));
  EXPECT_TRUE(sameBytes(served.run.out, game.out()));
  EXPECT_TRUE(sameBytes(served.run.err, ""));
}

// The input a line a read, as from a terminal, or a byte a read, which cuts every word; the Nth
// read fails, for every N up to the last read that the game makes, with each cause that a read or
// a write meets (the game names whichever it is given), and with N one past it the game is played
// to its end.
TEST(EachRead, FailingEndsTheGameWithItsCause) {
  struct Delivery {
    const char* name;
    bool linePerRead;
    std::size_t readSize;
    std::vector<std::string> given;  // what the reads have given before each read
  };
  Delivery deliveries[] = {{"a line a read", true, SIZE_MAX, {}}, {"a byte a read", false, 1, {}}};
  for (std::size_t line = 0, at = 0; line <= words.size(); ++line) {
    deliveries[0].given.push_back(input.substr(0, at));
    if (line < words.size()) at += words[line].size() + 1;
  }
  for (std::size_t at = 0; at <= input.size(); ++at)
    deliveries[1].given.push_back(input.substr(0, at));

  for (const Delivery& delivery : deliveries) {
    for (const int error : {EIO, ENOSPC, EPIPE, EAGAIN, EBADF}) {
      for (std::size_t n = 1; n <= delivery.given.size(); ++n) {
        SCOPED_TRACE(std::string(delivery.name) + ", read " + std::to_string(n) + " failing with " +
                     std::strerror(error));
        Serving serving;
        serving.input = input;
        serving.linePerRead = delivery.linePerRead;
        serving.readSize = delivery.readSize;
        serving.failingRead = static_cast<int>(n);
        serving.readError = error;
        const ServedRun served = playServed(serving);
        if (n == delivery.given.size()) {
          ASSERT_NO_FATAL_FAILURE(expectWholeGame(served));
          EXPECT_EQ(served.reads, static_cast<int>(n) - 1);
        } else {
          ASSERT_NO_FATAL_FAILURE(expectFailure(served, cutAt(delivery.given[n - 1]),
                                                rules::readFailed + std::strerror(error) + "\n"));
          EXPECT_EQ(served.reads, static_cast<int>(n));
        }
        // One run that fails says what is wrong; the runs after it would say it again.
        if (HasFailure()) return;
      }
    }
  }
}

// Each message whole in one write, or a few bytes a write, which the game must finish; the Nth
// write fails, for every N up to the last write of the game, and with N one past it the game is
// played to its end. EPIPE comes with SIGPIPE ignored, as a parent may leave it, and with SIGPIPE
// at its default, which ends the game.
TEST(EachWrite, FailingEndsTheGameWithItsCause) {
  const std::vector<std::string> messages = rules::play(words).messages;
  struct Cause {
    int error;
    bool sigpipeIgnored;
  };
  const Cause causes[] = {{EIO, false},    {ENOSPC, false}, {EPIPE, true},
                          {EAGAIN, false}, {EBADF, false},  {EPIPE, false}};
  for (const std::size_t writeSize : {SIZE_MAX, std::size_t{7}}) {
    // What the game has written before each write, as the writes of this size cut the messages.
    std::vector<std::string> written = {""};
    for (const std::string& message : messages) {
      for (std::size_t at = 0; at < message.size(); at += writeSize)
        written.push_back(written.back() + message.substr(at, writeSize));
    }
    for (const Cause& cause : causes) {
      for (std::size_t n = 1; n <= written.size(); ++n) {
        SCOPED_TRACE((writeSize == SIZE_MAX ? "whole messages" : "7 bytes a write") +
                     std::string(", write ") + std::to_string(n) + " failing with " +
                     std::strerror(cause.error) +
                     (cause.sigpipeIgnored ? ", SIGPIPE ignored" : ""));
        Serving serving;
        serving.input = input;
        serving.writeSize = writeSize;
        serving.failingWrite = static_cast<int>(n);
        serving.writeError = cause.error;
        serving.sigpipeIgnored = cause.sigpipeIgnored;
        const ServedRun served = playServed(serving);
        if (n == written.size()) {
          ASSERT_NO_FATAL_FAILURE(expectWholeGame(served));
          EXPECT_EQ(served.writes, static_cast<int>(n) - 1);
        } else if (cause.error == EPIPE && !cause.sigpipeIgnored) {
          ASSERT_EQ(served.cannotServe, "") << "cannot serve the game's calls";
          EXPECT_TRUE(killedBy(served.run, SIGPIPE));
          EXPECT_TRUE(sameBytes(served.run.out, written[n - 1]));
          EXPECT_TRUE(sameBytes(served.run.err, ""));
        } else {
          ASSERT_NO_FATAL_FAILURE(expectFailure(
              served, written[n - 1], rules::writeFailed + std::strerror(cause.error) + "\n"));
          EXPECT_EQ(served.writes, static_cast<int>(n));
        }
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
