// The exit statuses and signals that the README and the manual give, each played.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// A document's entries for the ways a game ends: the status or the signal (such as "1" or
// "SIGPIPE"), and what the entry says, in lower case.
using Entries = std::vector<std::pair<std::string, std::string>>;

// The README's, its table's rows under the head.
Entries readmeEntries() {
  Entries entries;
  for (const std::string& line :
       linesBetween(linesOf(README_PATH), "## Exit status", "## What scripts can rely on")) {
    const std::size_t end = line.find(" | ");
    if (line.rfind("| ", 0) != 0 || end == std::string::npos) continue;
    std::string key = line.substr(2, end - 2);
    key.erase(std::remove(key.begin(), key.end(), '`'), key.end());
    entries.push_back({key, lowered(line.substr(end + 3))});
  }
  if (!entries.empty()) entries.erase(entries.begin());
  return entries;
}

// The manual's, its tagged paragraphs, each tag set in bold.
Entries manualEntries() {
  Entries entries;
  const std::vector<std::string> section =
      linesBetween(linesOf(MANUAL_PATH), ".SH EXIT STATUS", ".SH NOTES");
  bool inEntry = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const std::string& line = section[i];
    if (line == ".TP" && i + 1 < section.size()) {
      std::string tag = section[++i];
      for (const char* font : {"\\fB", "\\fR"}) {
        for (std::size_t at; (at = tag.find(font)) != std::string::npos;) tag.erase(at, 3);
      }
      entries.push_back({tag, ""});
      inEntry = true;
    } else if (line.rfind(".", 0) == 0) {
      inEntry = false;
    } else if (inEntry) {
      entries.back().second += lowered(line) + " ";
    }
  }
  return entries;
}

// The README's Exit status and the manual's EXIT STATUS, read whole, say what the game does: each
// way a game ends has an entry of its status or signal that names it by its phrase, every entry
// names a way that ends so, and the game, played each way, exits with that status or is killed by
// that signal. Two endings are not played here: memory running out, which the tests of failed
// allocations play, and a terminal that hangs up, whose signal may come after the kernel has
// failed the game's read.
TEST(ExitStatus, IsWhatTheReadmeAndTheManualSay) {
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
    std::string key;                   // the status, or the signal's name
    std::function<GameResult()> play;  // none for an ending that is not played here
  } endings[] = {
      {"reached", "0", [] { return runGame(shortestInput); }},
      {"input ended", "1", [] { return runGame(""); }},
      {"could not be read", "1", [&] { return runGameOn(folder.get()); }},
      {"memory ran out", "1", {}},
      {"could not be written", "1", [&] { return runGame(shortestInput, full); }},
      {"argument", "2", [&] { return runGame(shortestInput, argument); }},
      {"reader went away", "SIGPIPE", [&] { return runGame(shortestInput, brokenPipe); }},
      {"hung up", "SIGHUP", {}},
      {"file-size limit", "SIGXFSZ", [&] { return runGame(shortestInput, smallFiles); }},
  };
  const std::map<std::string, int> signals = {
      {"SIGPIPE", SIGPIPE}, {"SIGHUP", SIGHUP}, {"SIGXFSZ", SIGXFSZ}};
  for (const auto& [document, entries] :
       {std::pair{"README", readmeEntries()}, std::pair{"manual", manualEntries()}}) {
    SCOPED_TRACE(document);
    for (const auto& ending : endings) {
      EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                              [&](const auto& entry) {
                                return entry.first == ending.key &&
                                       entry.second.find(ending.phrase) != std::string::npos;
                              }))
          << "no entry " << ending.key << " that says \"" << ending.phrase << '"';
    }
    for (const auto& entry : entries) {
      EXPECT_TRUE(std::any_of(std::begin(endings), std::end(endings),
                              [&](const auto& ending) {
                                return ending.key == entry.first &&
                                       entry.second.find(ending.phrase) != std::string::npos;
                              }))
          << "the entry " << entry.first << " names no way that a game ends so: " << entry.second;
    }
  }
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.phrase);
    if (!ending.play) continue;
    const GameResult run = ending.play();
    const auto signal = signals.find(ending.key);
    if (signal == signals.end()) {
      EXPECT_TRUE(exitedWith(run, std::stoi(ending.key)));
    } else {
      // A game that a file-size limit kills is taken for one that wrote too much.
      EXPECT_EQ(run.signal, signal->second)
          << "status " << run.exitCode << ", signal " << run.signal;
    }
  }
}

}  // namespace
