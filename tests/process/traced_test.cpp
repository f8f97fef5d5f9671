// The game traced with ptrace: the failure line tried once, and nothing written after a failed
// write, on a pipe that frees again after each failed call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue.h"
#include "failure_line.h"
#include "game_process.h"
#include "game_rules.h"
#include "tracer.h"

namespace {

const int pageSize = static_cast<int>(sysconf(_SC_PAGESIZE));

// A failure line that standard error refuses is not tried again: not by the stream that wrote it,
// not at exit.
TEST_F(FailureLine, IsTriedOnceWhenStandardErrorRefusesIt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    const TracedRun traced = traceGame([&] { placeStreams(c.in, c.out, full.get()); });
    ASSERT_EQ(traced.cannotTrace, "") << "cannot trace the game";
    EXPECT_TRUE(exitedWith(traced.run, 1));
    EXPECT_EQ(traced.writesToError, 1);
  }
}

// Plays one game whose standard output is a non-blocking pipe with room for four pages, read only
// right after one of the game's system calls has failed. So a message longer than that goes out
// in part, the write after it fails with EAGAIN, and any write after that would go through again,
// as on a device that fills up and frees again. (A write of up to a page goes into a pipe whole or
// not at all, so it takes a longer one to go through in part.)
TracedRun runGameOnAFlakyPipe(int in) {
  Pipe out = makePipe(O_NONBLOCK);
  if (out.read.get() < 0 || fcntl(out.write.get(), F_SETPIPE_SZ, 4 * pageSize) < 0) {
    TracedRun traced;
    traced.cannotTrace = std::string("no pipe of four pages: ") + std::strerror(errno);
    return traced;
  }
  const File err(temporaryFile());
  std::string got;
  TracedRun traced = traceGame([&] { placeStreams(in, out.write.get(), fileno(err.get())); },
                               [&] {
                                 if (got.size() <= outputBound)
                                   got +=
                                       readFrom(out.read.get(), {}, std::chrono::milliseconds(0));
                               });
  out.write = Descriptor();
  traced.run.out = got + readFrom(out.read.get(), {}, std::chrono::milliseconds(0));
  traced.run.err = readAll(err.get());
  return traced;
}

// Once a write has failed, nothing more may reach the reader: not the rest of that message, not a
// later one, nothing at exit. What it got is the start of the dialogue and ends where the write
// failed.
TEST(FailedOutput, NothingIsWrittenAfterAWriteFails) {
  const std::string longWord(5 * static_cast<std::size_t>(pageSize), 'A');
  std::vector<std::string> words = {longWord};
  words.insert(words.end(), shortest.begin(), shortest.end());
  const File in = inputFile(rules::lines(words));
  const TracedRun traced = runGameOnAFlakyPipe(fileno(in.get()));
  // Without the tracer the pipe is never drained, every write after the first that fails fails
  // too, and the checks below would hold whatever the game did.
  ASSERT_EQ(traced.cannotTrace, "") << "cannot trace the game";
  const GameResult& run = traced.run;
  EXPECT_TRUE(exitedWith(run, 1));
  ASSERT_GT(traced.failedCalls, 0) << "none of the game's system calls failed";
  const std::string dialogue = rules::play(words).out();
  EXPECT_GT(run.out.size(), (firstTurn + "Sorry ").size()) << "no write went through in part";
  EXPECT_LT(run.out.size(), (firstTurn + rules::noSuchState(longWord)).size());
  EXPECT_TRUE(sameBytes(run.out, dialogue, true));
  EXPECT_TRUE(sameBytes(run.err, rules::writeFailed + "Resource temporarily unavailable\n"));
}

}  // namespace
