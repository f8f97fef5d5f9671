// Drives the built game from outside, as a player, a script or a shell would, and checks every byte
// it writes and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game_process.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Reads from fd until `size` bytes have come, the writer is gone, or 10 seconds have passed.
std::string readBytes(int fd, std::size_t size) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string text;
  while (text.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - text.size()));
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Reads from fd until what has come ends with `ending`, the writer is gone, or 10 seconds have
// passed.
std::string readUntil(int fd, const std::string& ending) {
  std::string text;
  while (text.size() < ending.size() ||
         text.compare(text.size() - ending.size(), ending.size(), ending) != 0) {
    const std::string more = readBytes(fd, 1);
    if (more.empty()) break;
    text += more;
  }
  return text;
}

// Reads from fd until it is closed at the other end (a pty reports that as an error), or for at
// most 10 seconds.
std::string readRest(int fd) { return readBytes(fd, 1 << 20); }

void writeAll(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct Golden {
  const char* name;
  int exitCode;
};

// Names the case in test listings in place of its bytes.
void PrintTo(const Golden& golden, std::ostream* os) { *os << golden.name; }

class GoldenGame : public testing::TestWithParam<Golden> {};

// The expected outputs are written by hand from the game's messages, never captured from it.
TEST_P(GoldenGame, WritesExactlyTheExpectedBytes) {
  const std::string base = std::string(GAMES_DIR) + "/" + GetParam().name;
  const GameResult run = runGame(readFile(base + ".in"));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.out, readFile(base + ".out"));
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Games, GoldenGame,
                         testing::Values(
                             // walk then lose: the shortest game
                             Golden{"shortest", 0},
                             // invalid words and refused moves from idle, run and fight
                             Golden{"refusals", 0},
                             // blanks, tabs, CR, VT, FF, empty lines, several words a line, and
                             // words after the end that are never read
                             Golden{"whitespace", 0},
                             // into fall and out only through lose; the last word has no line end
                             Golden{"fall", 0},
                             // input ends mid-game after a line of white space
                             Golden{"input_ends", 1},
                             // no input at all
                             Golden{"no_input", 1}),
                         [](const testing::TestParamInfo<Golden>& info) {
                           return info.param.name;
                         });

// Input that cannot be read at all ends the game as the end of input does.
TEST(UnreadableInput, EndsTheGameLikeTheEndOfInput) {
  const int directory = open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (const int in : {-1, directory}) {
    SCOPED_TRACE(in == -1 ? "standard input closed" : "standard input a directory");
    const GameResult run = runGameOn(in);
    EXPECT_EQ(run.out, "You are in the idle state....\n\nWhat state would you like to go to? \n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
  }
  close(directory);
}

TEST(FailedOutput, FullDiskIsReportedAndFails) {
  const GameResult run = runGame("walk\nlose\n", Output::devFull);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: No space left on device\n");
}

// The last line is the one that says the game was finished: losing it must not look like success.
TEST(FailedOutput, GoodbyeThatCannotBeWrittenFails) {
  const std::string beforeGoodbye =
      "You are in the idle state....\n\nWhat state would you like to go to? "
      "You are in the walk state....\n\nWhat state would you like to go to? ";
  std::FILE* in = inputFile("walk\nlose\n");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();

  // A file size limit that the goodbye would pass: its write fails with EFBIG, as on a full disk.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {beforeGoodbye.size(), beforeGoodbye.size()};
    setrlimit(RLIMIT_FSIZE, &limit);
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    execl(STATEGAME_PATH, "stategame", static_cast<char*>(nullptr));
    _exit(127);
  }
  const GameResult run = waitForGame(pid);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(readAll(out), beforeGoodbye);
  EXPECT_EQ(readAll(err), "stategame: cannot write to standard output: File too large\n");
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
}

TEST(FailedOutput, ClosedStandardOutputIsReportedAndFails) {
  const GameResult run = runGame("walk\nlose\n", Output::closed);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: Bad file descriptor\n");
}

TEST(FailedOutput, ReaderThatWentAwayEndsTheGameLikeAnyConsoleProgram) {
  const GameResult run = runGame("walk\nlose\n", Output::brokenPipe);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
}

// A script that waits for each prompt before it answers would hang if a prompt stayed in the
// game's buffer.
TEST(ThroughPipes, EachPromptArrivesBeforeTheGameWaitsForAWord) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = startGame(in[0], out[1], 2);
  ASSERT_GT(pid, 0);
  close(in[0]);
  close(out[1]);

  const std::string idle = "You are in the idle state....\n\nWhat state would you like to go to? ";
  EXPECT_EQ(readBytes(out[0], idle.size()), idle);
  writeAll(in[1], "walk\n");
  const std::string walk = "You are in the walk state....\n\nWhat state would you like to go to? ";
  EXPECT_EQ(readBytes(out[0], walk.size()), walk);
  writeAll(in[1], "lose\n");
  EXPECT_EQ(readRest(out[0]), "Game Over... goodbye\n");

  close(in[1]);
  close(out[0]);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);
}

// Starts the game on a new pseudo-terminal with the usual settings (echo, CR LF line ends) and
// returns its process id; `master` is the terminal's other side.
pid_t startGameAtATerminal(int& master) {
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    execl(STATEGAME_PATH, "stategame", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// What a player sees at a terminal, with the terminal's echo and its CR LF line ends.
TEST(AtATerminal, PromptShowsBeforeTheReadAndCtrlDEndsTheGame) {
  int master = -1;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);

  const std::string idle =
      "You are in the idle state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readBytes(master, idle.size()), idle);
  writeAll(master, "walk\n");
  const std::string walk =
      "walk\r\nYou are in the walk state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readBytes(master, walk.size()), walk);
  writeAll(master, "\x04");
  EXPECT_EQ(readRest(master), "\r\n");

  close(master);
  const GameResult run = waitForGame(pid);
  EXPECT_EQ(run.exitCode, 1);
}

// The README's sample game, played word by word at a terminal, shows exactly as printed there.
TEST(AtATerminal, ReadmeSampleGameIsWhatThePlayerSees) {
  const std::string readme = readFile(README_PATH);
  const std::size_t section = readme.find("\n## A short game\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t begin = readme.find("```text\n", section);
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = readme.find("```\n", begin + 8);
  ASSERT_NE(end, std::string::npos);
  const std::string sample = readme.substr(begin + 8, end - begin - 8);

  int master = -1;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);
  const std::string prompt = "What state would you like to go to? ";
  std::string screen;
  for (std::size_t at = sample.find(prompt); at != std::string::npos;
       at = sample.find(prompt, at + 1)) {
    const std::size_t wordBegin = at + prompt.size();
    const std::string word = sample.substr(wordBegin, sample.find('\n', wordBegin) - wordBegin);
    screen += readUntil(master, prompt);
    writeAll(master, word + "\n");
  }
  screen += readRest(master);
  close(master);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);

  std::string shown;
  for (char c : screen) {
    if (c != '\r') shown += c;
  }
  EXPECT_EQ(shown, sample);
}

}  // namespace
