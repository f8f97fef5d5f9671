// The two ways to a failure line, for the tests of how it is written.
#ifndef STATEGAME_TESTS_PROCESS_FAILURE_LINE_H_
#define STATEGAME_TESTS_PROCESS_FAILURE_LINE_H_

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue.h"
#include "game_process.h"
#include "game_rules.h"

// The two ways to a failure line: a read that fails (the input is a folder), and a write that
// fails (the output is /dev/full).
class FailureLine : public testing::Test {
 protected:
  struct Case {
    int in;
    int out;
    std::string line;
  };
  std::vector<Case> cases() const {
    return {{folder.get(), fileno(out.get()), rules::readFailed + "Is a directory\n"},
            {fileno(in.get()), full.get(), rules::writeFailed + "No space left on device\n"}};
  }
  const Descriptor folder = openFolder(temporaryFolder());
  const Descriptor full{open("/dev/full", O_WRONLY | O_CLOEXEC)};
  const File in = inputFile(shortestInput);
  const File out{temporaryFile()};
};

#endif  // STATEGAME_TESTS_PROCESS_FAILURE_LINE_H_
