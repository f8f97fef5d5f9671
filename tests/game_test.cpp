// Drives the built game from outside, as a player, a script or a shell would, and checks every byte
// it writes and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Reads from fd until what has come ends with `ending`, the writer is gone, or waitSeconds have
// passed since the call.
std::string readUntil(int fd, std::string_view ending) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  std::string text;
  while (!endsWith(text, ending)) {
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

// Sends text to the game; fails when the game is no longer there to read it.
testing::AssertionResult sent(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the game went away before it was sent \"" << text << '"';
}

const std::string firstTurn = rules::stateLine("idle") + rules::prompt;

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
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, readFile(base + ".out"));
    EXPECT_EQ(std::to_string(run.exitCode) + "\n", readFile(base + ".status"));
    EXPECT_EQ(run.err, "");
  }
}

// A script that hands the rest of a file to another program once the game is over, as
// `{ stategame; cat; } < moves.txt` does, finds it starting right after the word "lose".
TEST(SeekableInput, IsLeftJustAfterTheWordLose) {
  const std::string farAhead(20000, 'x');
  const struct {
    std::string input;
    std::string rest;
  } cases[] = {
      {"walk\nlose\n", "\n"},
      {"walk\nlose\nthe rest\n", "\nthe rest\n"},
      {"walk lose", ""},
      {" \twalk\n\n  lose \t x", " \t x"},
      {"walk\nlose\n" + farAhead, "\n" + farAhead},
      {farAhead + " walk lose\nrest", "\nrest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    std::FILE* in = inputFile(c.input);
    const GameResult run = runGameOn(fileno(in));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(lseek(fileno(in), 0, SEEK_CUR), static_cast<off_t>(c.input.size() - c.rest.size()));
    std::fclose(in);
  }
}

// The game takes no arguments: any argument at all is a mistake, and it is said so before anything
// is read or written.
TEST(Arguments, AreRefusedWithTheUsage) {
  const std::vector<std::string> cases[] = {
      {"--help"}, {"moves.txt"}, {"--"}, {""}, {"-"}, {"walk", "lose"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    std::FILE* in = inputFile("walk\nlose\n");
    Setting setting;
    setting.arguments = arguments;
    const GameResult run = runGameOn(fileno(in), setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: stategame\n");
    EXPECT_EQ(lseek(fileno(in), 0, SEEK_CUR), 0) << "the input was read";
    std::fclose(in);
  }
}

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
    ASSERT_FALSE(run.timedOut);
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
  Setting setting;
  setting.alsoInChild = [] {
    const rlimit limit = {64 << 20, 64 << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const GameResult run = runGameOn(zeros, setting);
  close(zeros);
  EXPECT_EQ(run.out, firstTurn + "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "stategame: cannot read standard input: Cannot allocate memory\n");
}

TEST(FailedOutput, IsReportedWithItsCause) {
  const struct {
    Output output;
    const char* cause;
  } cases[] = {{Output::devFull, "No space left on device"},
               {Output::closed, "Bad file descriptor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    Setting setting;
    setting.output = c.output;
    const GameResult run = runGame("walk\nlose\n", setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              std::string("stategame: cannot write to standard output: ") + c.cause + "\n");
  }
}

// The last line is the one that says the game was finished: losing it must not look like success.
TEST(FailedOutput, GoodbyeThatCannotBeWrittenFails) {
  const std::string beforeGoodbye = firstTurn + rules::stateLine("walk") + rules::prompt;
  Setting setting;
  setting.roomForOutput = beforeGoodbye.size();
  const GameResult run = runGame("walk\nlose\n", setting);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, beforeGoodbye);
  EXPECT_EQ(run.err, "stategame: cannot write to standard output: File too large\n");
}

// The input is a directory, so the read fails too, after the prompt or before the line end that
// closes it: the cause named is the write's.
TEST(FailedOutput, IsNamedWhenTheReadFailsToo) {
  const int directory = open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (const std::string& room : {rules::stateLine("idle"), firstTurn}) {
    SCOPED_TRACE("room for \"" + room + '"');
    Setting setting;
    setting.roomForOutput = room.size();
    const GameResult run = runGameOn(directory, setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, room);
    EXPECT_EQ(run.err, "stategame: cannot write to standard output: File too large\n");
  }
  close(directory);
}

// Reads what the pipe holds, without waiting.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

const int pageSize = static_cast<int>(sysconf(_SC_PAGESIZE));

// Plays one game whose standard output is a non-blocking pipe with room for four pages, read only
// right after one of the game's system calls has failed. So a message longer than that goes out
// in part, the write after it fails with EAGAIN, and any write after that would go through again,
// as on a device that fills up and frees again. (A write of up to a page goes into a pipe whole or
// not at all, so it takes a longer one to go through in part.)
GameResult runGameOnAFlakyPipe(int in) {
  GameResult run;
  int out[2];
  if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) return run;
  if (fcntl(out[1], F_SETPIPE_SZ, 4 * pageSize) < 0) return run;
  std::FILE* err = std::tmpfile();
  const pid_t pid = startGame([&] {
    placeStreams(in, out[1], fileno(err));
    // LeakSanitizer cannot do its work under a tracer.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  });
  close(out[1]);
  // The first stop is at the exec; then the game stops at the entry and the exit of every
  // system call.
  bool atExec = true;
  int status = 0;
  while (waitForChange(pid, status)) {
    if (!WIFSTOPPED(status)) {
      recordEnd(status, run);
      break;
    }
    int signal = 0;
    if (atExec) {
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
      atExec = false;
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call;
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) > 0 &&
          call.op == PTRACE_SYSCALL_INFO_EXIT && call.exit.is_error)
        run.out += drain(out[0]);
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
  }
  run.timedOut = run.exitCode == -1 && run.signal == 0;
  run.out += drain(out[0]);
  close(out[0]);
  run.err = readAll(err);
  std::fclose(err);
  return run;
}

testing::AssertionResult isStartOf(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  while (at < part.size() && at < whole.size() && part[at] == whole[at]) ++at;
  if (at == part.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "differs from byte " << at << ": \"" << part.substr(at, 80)
         << "\" where the dialogue has \"" << whole.substr(at, 80) << '"';
}

// Once a write has failed, nothing more may reach the reader: not the rest of that message, not a
// later one, nothing at exit. What it got is the start of the dialogue and ends where the write
// failed.
TEST(FailedOutput, NothingIsWrittenAfterAWriteFails) {
  const std::string longWord(5 * static_cast<std::size_t>(pageSize), 'A');
  std::FILE* in = inputFile(longWord + "\nwalk\nlose\n");
  const GameResult run = runGameOnAFlakyPipe(fileno(in));
  std::fclose(in);
  ASSERT_FALSE(run.timedOut);
  const std::string dialogue = firstTurn + rules::noSuchState(longWord) + firstTurn +
                               rules::stateLine("walk") + rules::prompt + rules::goodbye;
  EXPECT_GT(run.out.size(), (firstTurn + "Sorry ").size()) << "no write went through in part";
  EXPECT_LT(run.out.size(), (firstTurn + rules::noSuchState(longWord)).size());
  EXPECT_TRUE(isStartOf(run.out, dialogue));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "stategame: cannot write to standard output: Resource temporarily unavailable\n");
}

TEST(FailedOutput, ReaderThatWentAwayEndsTheGameLikeAnyConsoleProgram) {
  Setting setting;
  setting.output = Output::brokenPipe;
  const GameResult run = runGame("walk\nlose\n", setting);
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
  EXPECT_TRUE(sent(in[1], "walk\n"));
  const std::string walk = rules::stateLine("walk") + rules::prompt;
  EXPECT_EQ(readUntil(out[0], walk), walk);
  EXPECT_TRUE(sent(in[1], "lose\n"));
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
  for (ssize_t n;
       poll(&p, 1, waitSeconds * 1000) > 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;)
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
  EXPECT_TRUE(sent(master, "walk\n"));
  const std::string walk =
      "walk\r\nYou are in the walk state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readUntil(master, walk), walk);
  EXPECT_TRUE(sent(master, "\x04"));
  EXPECT_EQ(readRest(master), "\r\n");

  close(master);
  const GameResult run = waitForGame(pid);
  EXPECT_EQ(run.exitCode, 1);
}

// The lines between the first line `open` after `from` and the next line `close`.
std::string blockAfter(const std::string& text, const std::string& from, const std::string& open,
                       const std::string& close) {
  const std::size_t section = text.find(from);
  if (section == std::string::npos) return "";
  const std::size_t begin = text.find(open + "\n", section);
  if (begin == std::string::npos) return "";
  const std::size_t first = begin + open.size() + 1;
  const std::size_t end = text.find("\n" + close + "\n", first);
  if (end == std::string::npos) return "";
  return text.substr(first, end + 1 - first);
}

// Plays a game as shown in a document, word by word at a terminal, and checks that the player sees
// exactly that: each word after a prompt is typed there, and the terminal's echo shows it.
void expectPlayedAsShown(const std::string& shownGame) {
  ASSERT_NE(shownGame, "");
  int master = -1;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);
  const std::string prompt = "What state would you like to go to? ";
  std::string screen;
  for (std::size_t at = shownGame.find(prompt); at != std::string::npos;
       at = shownGame.find(prompt, at + 1)) {
    const std::size_t wordBegin = at + prompt.size();
    const std::string word =
        shownGame.substr(wordBegin, shownGame.find('\n', wordBegin) - wordBegin);
    screen += readUntil(master, prompt);
    if (!endsWith(screen, prompt) || !sent(master, word + "\n")) {
      ADD_FAILURE() << "the game did not take \"" << word << "\" after:\n" << screen;
      break;
    }
  }
  screen += readRest(master);
  close(master);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);

  std::string shown;
  for (char c : screen) {
    if (c != '\r') shown += c;
  }
  EXPECT_EQ(shown, shownGame);
}

TEST(AtATerminal, ReadmeSampleGameIsWhatThePlayerSees) {
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(
      blockAfter(readFile(README_PATH), "\n## A short game\n", "```text", "```")));
}

// The manual's example shows every kind of message there is.
TEST(AtATerminal, ManualExampleIsWhatThePlayerSees) {
  const std::string example = blockAfter(readFile(MANUAL_PATH), "\n.SH EXAMPLES\n", ".EX", ".EE");
  for (const std::string& message : {rules::stateLine("walk"), rules::moveRefused("run", "lose"),
                                     rules::noSuchState("Run"), rules::goodbye}) {
    EXPECT_NE(example.find(message), std::string::npos) << "no \"" << message << '"';
  }
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(example));
}

}  // namespace
