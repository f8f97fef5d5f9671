// The commands that the README and the manual show players, run as they show them, with the game
// under test as `stategame` first on PATH: what comes out is what they show or say comes out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "documents.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

// A folder of the test's own, with the game under test in it as "stategame", removed with what it
// holds when the test ends.
class ShownCommand : public testing::Test {
 protected:
  void SetUp() override {
    folder = temporaryFolder() + "/stategame-shown-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr) << folder;
    char* game = realpath(gameUnderTest().c_str(), nullptr);
    ASSERT_NE(game, nullptr) << gameUnderTest();
    ASSERT_EQ(symlink(game, (folder + "/stategame").c_str()), 0);
    free(game);
  }
  void TearDown() override {
    for (const char* name : {"stategame", "moves.txt"}) std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  // Runs `command` by the shell in the folder, with the folder first on PATH and `input` on its
  // standard input.
  GameResult run(const std::string& command, const std::string& input = "") {
    Setting setting;
    setting.program = "/bin/sh";
    setting.arguments = {"-c", command};
    setting.alsoInChild = [this] {
      if (chdir(folder.c_str()) != 0) _exit(126);
      extendEnvironment("PATH", folder, "", ':');
    };
    return runGame(input, setting);
  }
  std::string folder;
};

// The text between the first backquote after `after` in `text` and the next one.
std::string quotedAfter(const std::string& text, const std::string& after) {
  const std::size_t at = text.find(after);
  const std::size_t start = at == std::string::npos ? at : text.find('`', at + after.size());
  const std::size_t end = start == std::string::npos ? start : text.find('`', start + 1);
  if (end == std::string::npos) return "";
  return text.substr(start + 1, end - start - 1);
}

// The manual's scripted game plays the words that its command types, as the rules play them.
TEST_F(ShownCommand, ManualScriptedGameIsPlayedThrough) {
  const std::vector<std::string> example = linesBetween(
      linesBetween(linesOf(MANUAL_PATH), "A scripted game, through a pipe:"), ".EX", ".EE");
  ASSERT_EQ(example.size(), 1u) << "the scripted game is one command";
  std::string command;
  for (std::size_t at = 0; at < example[0].size(); ++at) {
    // The manual's escapes of a quote and a backslash.
    if (example[0].compare(at, 4, "\\(aq") == 0) {
      command += '\'';
      at += 3;
    } else if (example[0].compare(at, 2, "\\e") == 0) {
      command += '\\';
      ++at;
    } else {
      command += example[0][at];
    }
  }
  const std::size_t pipe = command.rfind("| stategame");
  ASSERT_NE(pipe, std::string::npos) << command;
  // What the command types: the part before the game, run alone.
  const GameResult typed = run(command.substr(0, pipe));
  ASSERT_TRUE(exitedWith(typed, 0)) << command;
  const rules::Game game = rules::play(rules::wordsOf(typed.out));
  ASSERT_EQ(game.status, 0) << "the scripted game does not reach lose: " << quoted(typed.out, 0);
  const GameResult run = this->run(command);
  EXPECT_TRUE(exitedWith(run, 0)) << command;
  EXPECT_TRUE(sameBytes(run.out, game.out()));
  EXPECT_TRUE(sameBytes(run.err, ""));
}

// The README's file of moves, played and then handed on: the moves up to lose are played, and
// what follows the word lose in the file is printed after them.
TEST_F(ShownCommand, ReadmeFileOfMovesIsPlayedAndHandedOn) {
  const std::string section =
      textOf(linesBetween(linesOf(README_PATH), "## What scripts can rely on", "## Install"));
  const std::string command = quotedAfter(section, "gets the rest: ");
  ASSERT_NE(command.find("moves.txt"), std::string::npos) << command;
  const std::string rest = "\nthe rest\n";
  std::ofstream(folder + "/moves.txt") << rules::joined(shortest, "\n") << rest;
  const GameResult run = this->run(command);
  EXPECT_TRUE(exitedWith(run, 0)) << command;
  EXPECT_TRUE(sameBytes(run.out, rules::play(shortest).out() + rest)) << command;
  EXPECT_TRUE(sameBytes(run.err, ""));
}

}  // namespace
