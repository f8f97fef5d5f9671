// The exit statuses and signals that the README and the manual give, each played.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogue.h"
#include "documents.h"
#include "game_process.h"

namespace {

// Lower case, for finding a phrase at the start of a sentence or within it.
std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The README's Exit status and the manual's EXIT STATUS say the same of each way a game ends, and
// the game ends so: each ending's phrase stands in both documents' entries for its status (or,
// for a signal, in their sections), and the game, played that way, exits with that status or is
// killed by that signal. Neither document has a status that the game does not give. Two endings
// are not played here: memory running out, which the tests of failed allocations play, and a
// terminal that hangs up, whose signal may come after the kernel has failed the game's read.
TEST(ExitStatus, IsWhatTheReadmeAndTheManualSay) {
  std::map<int, std::string> readme;
  const std::vector<std::string> readmeSection =
      linesBetween(linesOf(README_PATH), "## Exit status", "## What scripts can rely on");
  for (const std::string& line : readmeSection) {
    int status = -1;
    char text[2000];
    if (std::sscanf(line.c_str(), "| %d | %1999[^\n]", &status, text) == 2)
      readme[status] += lowered(text) + " ";
  }
  std::map<int, std::string> manual;
  const std::vector<std::string> manualSection =
      linesBetween(linesOf(MANUAL_PATH), ".SH EXIT STATUS", ".SH NOTES");
  int entry = -1;
  for (std::size_t i = 0; i < manualSection.size(); ++i) {
    const std::string& line = manualSection[i];
    if (line == ".TP" && i + 1 < manualSection.size() &&
        std::sscanf(manualSection[i + 1].c_str(), ".B %d", &entry) == 1) {
      ++i;
    } else if (line == ".PP") {
      entry = -1;
    } else if (entry != -1) {
      manual[entry] += lowered(line) + " ";
    }
  }
  const std::string readmeText = lowered(textOf(readmeSection));
  const std::string manualText = lowered(textOf(manualSection));

  const Descriptor folder = openFolder(temporaryFolder());
  Setting argument;
  argument.arguments = {"moves.txt"};
  Setting full;
  full.output = Output::devFull;
  Setting brokenPipe;
  brokenPipe.output = Output::brokenPipe;
  Setting smallFiles;
  smallFiles.alsoInChild = [] {
    const rlimit limit = {10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const struct {
    std::string phrase;
    int status;  // or -1 for a signal
    int signal;
    std::function<GameResult()> play;  // none for an ending that is not played here
  } endings[] = {
      {"reached", 0, 0, [] { return runGame(shortestInput); }},
      {"input ended", 1, 0, [] { return runGame(""); }},
      {"could not be read", 1, 0, [&] { return runGameOn(folder.get()); }},
      {"memory ran out", 1, 0, {}},
      {"could not be written", 1, 0, [&] { return runGame(shortestInput, full); }},
      {"argument", 2, 0, [&] { return runGame(shortestInput, argument); }},
      {"sigpipe", -1, SIGPIPE, [&] { return runGame(shortestInput, brokenPipe); }},
      {"sighup", -1, SIGHUP, {}},
      {"sigxfsz", -1, SIGXFSZ, [&] { return runGame(shortestInput, smallFiles); }},
  };
  std::set<int> statuses;
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.phrase);
    if (ending.status != -1) {
      statuses.insert(ending.status);
      EXPECT_NE(readme[ending.status].find(ending.phrase), std::string::npos)
          << "the README's status " << ending.status << " is: " << readme[ending.status];
      EXPECT_NE(manual[ending.status].find(ending.phrase), std::string::npos)
          << "the manual's status " << ending.status << " is: " << manual[ending.status];
    } else {
      EXPECT_NE(readmeText.find(ending.phrase), std::string::npos) << "not in the README";
      EXPECT_NE(manualText.find(ending.phrase), std::string::npos) << "not in the manual";
    }
    if (!ending.play) continue;
    const GameResult run = ending.play();
    if (ending.status != -1) {
      EXPECT_TRUE(exitedWith(run, ending.status));
    } else {
      // A game that a file-size limit kills is taken for one that wrote too much.
      EXPECT_EQ(run.signal, ending.signal)
          << "status " << run.exitCode << ", signal " << run.signal;
    }
  }
  for (const auto& [status, text] : readme)
    EXPECT_EQ(statuses.count(status), 1u) << "the README's status " << status << ": " << text;
  for (const auto& [status, text] : manual)
    EXPECT_EQ(statuses.count(status), 1u) << "the manual's status " << status << ": " << text;
}

}  // namespace
