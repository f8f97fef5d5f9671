// Plays a game traced by the test process with ptrace, which stops it at the entry and the exit of
// every system call: for the tests that count the game's writes or act after each failed call.
#ifndef STATEGAME_TESTS_HARNESS_TRACER_H_
#define STATEGAME_TESTS_HARNESS_TRACER_H_

#include <functional>
#include <string>

#include "game_process.h"

struct TracedRun {
  GameResult run;
  std::string cannotTrace;  // why the game could not be traced, when it could not
  int failedCalls = 0;      // how many of the game's system calls failed
  int writesToError = 0;    // how many write calls the game made on its standard error
};

// Plays one game traced by this process, which stops it at the entry and the exit of every system
// call. `setUp` places its streams; `afterFailedCall` runs each time one of its calls has failed.
// A game that has not ended within waitTime, however busy, is killed and counts as timed out.
// Fills everything but the run's out and err.
TracedRun traceGame(const std::function<void()>& setUp,
                    const std::function<void()>& afterFailedCall = {});

#endif  // STATEGAME_TESTS_HARNESS_TRACER_H_
