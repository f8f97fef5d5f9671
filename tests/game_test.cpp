// Drives the built game from outside, as a player, a script or a shell would, and checks every byte
// it writes and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game_process.h"
#include "game_rules.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool endsWith(const std::string& text, std::string_view ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Reads from fd until what has come ends with `ending`, the writer is gone, or 10 seconds have
// passed since the call. An empty ending reads until the writer is gone (a pty reports that as an
// error).
std::string readUntil(int fd, std::string_view ending) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string text;
  while (ending.empty() || !endsWith(text, ending)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string readRest(int fd) { return readUntil(fd, ""); }

void writeAll(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Every game in tests/games/: NAME.in is its input, NAME.out its exact output, written by hand from
// the game's messages, and NAME.status its exit status. The folder is read as the test runs, so a
// new game is never left out, and any other file there makes a game that fails, so that none is
// skipped for a misspelt name.
TEST(GoldenGames, EachWritesExactlyTheExpectedBytes) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(GAMES_DIR))
    names.insert(entry.path().stem().string());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE("game " + name);
    const std::string base = std::string(GAMES_DIR) + "/" + name;
    bool complete = true;
    for (const char* part : {".in", ".out", ".status"}) {
      if (!std::filesystem::exists(base + part)) {
        ADD_FAILURE() << "no " << name << part;
        complete = false;
      }
    }
    if (!complete) continue;
    const GameResult run = runGame(readFile(base + ".in"));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, readFile(base + ".out"));
    EXPECT_EQ(std::to_string(run.exitCode) + "\n", readFile(base + ".status"));
    EXPECT_EQ(run.err, "");
  }
}

const std::string firstTurn = rules::stateLine("idle") + rules::prompt;

TEST(FailedInput, IsReportedWithItsCause) {
  const int directory = open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const struct {
    int in;
    const char* cause;
  } cases[] = {{-1, "Bad file descriptor"}, {directory, "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    const GameResult run = runGameOn(c.in);
    EXPECT_EQ(run.out, firstTurn + "\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string("stategame: cannot read standard input: ") + c.cause + "\n");
  }
  close(directory);
}

// NUL bytes are not white space, so /dev/zero is one word that never ends: reading it runs out of
// memory, and that is a failed read, not the end of the input.
TEST(FailedInput, WordThatOutgrowsMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  const int zeros = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zeros, 0);
  const GameResult run = runGameOn(zeros, Output::file, [] {
    const rlimit limit = {64 << 20, 64 << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  close(zeros);
  EXPECT_EQ(run.out, firstTurn + "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot read standard input: Cannot allocate memory\n");
}

TEST(FailedOutput, FullDiskIsReportedAndFails) {
  const GameResult run = runGame("walk\nlose\n", Output::devFull);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: No space left on device\n");
}

TEST(FailedOutput, ClosedStandardOutputIsReportedAndFails) {
  const GameResult run = runGame("walk\nlose\n", Output::closed);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: Bad file descriptor\n");
}

// Plays one game with `in` as its standard input and room for `size` bytes of output: the write
// that would pass them fails with EFBIG, as on a full disk. Standard error goes to a pipe, which
// the limit does not bind.
GameResult runGameWithRoomFor(std::size_t size, int in) {
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  GameResult run = runGameOn(in, Output::file, [&] {
    dup2(err[1], 2);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  close(err[1]);
  run.err = readRest(err[0]);
  close(err[0]);
  return run;
}

// The last line is the one that says the game was finished: losing it must not look like success.
TEST(FailedOutput, GoodbyeThatCannotBeWrittenFails) {
  const std::string beforeGoodbye = firstTurn + rules::stateLine("walk") + rules::prompt;
  std::FILE* in = inputFile("walk\nlose\n");
  const GameResult run = runGameWithRoomFor(beforeGoodbye.size(), fileno(in));
  std::fclose(in);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, beforeGoodbye);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: File too large\n");
}

// The prompt is the write that fails, and the read after it would fail too: the cause named is
// the write's.
TEST(FailedOutput, PromptThatCannotBeWrittenIsReportedForItsOwnCause) {
  const int directory = open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const std::string stateLine = rules::stateLine("idle");
  const GameResult run = runGameWithRoomFor(stateLine.size(), directory);
  close(directory);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, stateLine);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: File too large\n");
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
  const pid_t pid = startGame([&] { placeStreams(in[0], out[1], 2); });
  ASSERT_GT(pid, 0);
  close(in[0]);
  close(out[1]);

  EXPECT_EQ(readUntil(out[0], firstTurn), firstTurn);
  writeAll(in[1], "walk\n");
  const std::string walk = rules::stateLine("walk") + rules::prompt;
  EXPECT_EQ(readUntil(out[0], walk), walk);
  writeAll(in[1], "lose\n");
  EXPECT_EQ(readRest(out[0]), rules::goodbye);

  close(in[1]);
  close(out[0]);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);
}

// Each message leaves the game in a write of its own as soon as it is complete. A socket that keeps
// the bounds of each write shows them, where a pipe would run them together.
TEST(ThroughASocket, EachMessageIsAWriteOfItsOwn) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  std::FILE* in = inputFile("run\nwlak\nwalk\nlose\n");
  const pid_t pid = startGame([&] { placeStreams(fileno(in), ends[1], 2); });
  ASSERT_GT(pid, 0);
  close(ends[1]);
  std::vector<std::string> writes;
  pollfd p = {ends[0], POLLIN, 0};
  char buffer[4096];
  for (ssize_t n; poll(&p, 1, 10000) > 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    writes.emplace_back(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  std::fclose(in);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);

  const std::string idle = rules::stateLine("idle");
  const std::vector<std::string> expected = {
      idle,          rules::prompt,  rules::moveRefused("idle", "run"),
      idle,          rules::prompt,  rules::noSuchState("wlak"),
      idle,          rules::prompt,  rules::stateLine("walk"),
      rules::prompt, rules::goodbye,
  };
  EXPECT_EQ(writes, expected);
}

// Starts the game on a new pseudo-terminal with the usual settings (echo, CR LF line ends) and
// returns its process id; `master` is the terminal's other side.
pid_t startGameAtATerminal(int& master) {
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  const pid_t pid = startGame([&] {
    close(master);
    login_tty(slave);
  });
  close(slave);
  return pid;
}

// What a player sees at a terminal, with the terminal's echo and its CR LF line ends.
TEST(AtATerminal, PromptShowsBeforeTheReadAndCtrlDEndsTheGame) {
  int master = -1;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);

  const std::string idle =
      "You are in the idle state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readUntil(master, idle), idle);
  writeAll(master, "walk\n");
  const std::string walk =
      "walk\r\nYou are in the walk state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readUntil(master, walk), walk);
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
