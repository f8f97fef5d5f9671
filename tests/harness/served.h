// Plays a game whose reads of standard input and writes of standard output and error are served
// by the test process: a seccomp filter hands each of those calls to the test, which gives the
// read its bytes, takes the write's, or makes the call fail or come out short. For the tests that
// fail each read and each write in turn.
#ifndef STATEGAME_TESTS_HARNESS_SERVED_H_
#define STATEGAME_TESTS_HARNESS_SERVED_H_

#include <cstddef>
#include <limits>
#include <string>

#include "game_process.h"

// How the test serves one game.
struct Serving {
  std::string input;  // what the reads of standard input are given, up to its end
  // The most bytes one read is given: 1 cuts every word across reads.
  std::size_t readSize = std::numeric_limits<std::size_t>::max();
  bool linePerRead = false;  // each read is given at most one line, as from a terminal
  // The most bytes one write to standard output takes; the rest is left to the game to write.
  std::size_t writeSize = std::numeric_limits<std::size_t>::max();
  int failingRead = 0;  // the read, from 1, that fails with readError; 0 fails none
  int readError = 0;
  int failingWrite = 0;  // the write to standard output, from 1, that fails with writeError
  int writeError = 0;
  bool sigpipeIgnored = false;  // the game starts with SIGPIPE ignored, as a parent may leave it
};

struct ServedRun {
  GameResult run;              // out and err are what the writes gave, in full
  std::string cannotServe;     // why the game's calls could not be served, when they could not
  int reads = 0;               // the reads of standard input, the failed one included
  int writes = 0;              // the writes to standard output, the failed one included
  int writesToError = 0;       // the writes to standard error
  int readsAfterFailure = 0;   // the reads made after the read or write that failed
  int writesAfterFailure = 0;  // the writes to standard output made after the one that failed
};

// Plays one game as `serving` says, within waitTime in all. A failed write with EPIPE sends the
// game SIGPIPE first, as the kernel does. When any byte reaches the game's real streams instead
// (a call that the filter does not see), cannotServe says so.
ServedRun playServed(const Serving& serving);

#endif  // STATEGAME_TESTS_HARNESS_SERVED_H_
