// Drives the game from outside, as a player, a script or a shell would, and checks every byte it
// writes and how it ends: every game in tests/games/, arguments, the offset left in a file of
// moves, failed input (a closed descriptor, a directory, a word cut short, memory running out) and
// failed output (a full device, a closed descriptor, a write cut short at any point, line-buffered
// or not, a write that goes through in part, a terminal that hangs up), the one write of a failure
// line, pipes, a socket and a pseudo-terminal, where the README's sample game and the manual's
// example are played.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "documents.h"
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

// Sends text to the game; fails when the game is no longer there to read it.
testing::AssertionResult sent(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the game went away before it was sent \"" << text << '"';
}

const std::string firstTurn = rules::stateLine("idle") + rules::prompt;
const std::string walkTurn = rules::stateLine("walk") + rules::prompt;

// Plays one game on a file that holds `input`, and stores in `offset` where the game left the
// file's offset for whatever reads it next.
GameResult runGameOnAFile(const std::string& input, off_t& offset, const Setting& setting = {}) {
  const File in = inputFile(input);
  GameResult run = runGameOn(fileno(in.get()), setting);
  offset = lseek(fileno(in.get()), 0, SEEK_CUR);
  return run;
}

const std::string readFailure = "stategame: cannot read standard input: ";
const std::string writeFailure = "stategame: cannot write to standard output: ";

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
    off_t offset = -1;
    const GameResult run = runGameOnAFile(c.input, offset);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(offset, static_cast<off_t>(c.input.size() - c.rest.size()));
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
    Setting setting;
    setting.arguments = arguments;
    off_t offset = -1;
    const GameResult run = runGameOnAFile("walk\nlose\n", offset, setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: stategame\n");
    EXPECT_EQ(offset, 0) << "the input was read";
  }
}

TEST(FailedInput, IsReportedWithItsCause) {
  const Descriptor directory(open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(directory.get(), 0);
  const struct {
    int in;
    const char* cause;
  } cases[] = {{-1, "Bad file descriptor"}, {directory.get(), "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    const GameResult run = runGameOn(c.in);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, firstTurn + "\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, readFailure + c.cause + "\n");
  }
}

// A read that fails in the middle of a word ends the game there: the word it cut short is not
// played, not even when what came of it names a state. A non-blocking pipe that runs dry fails the
// read at once.
TEST(FailedInput, WordCutShortIsNotPlayed) {
  for (const std::string input : {"walk lose", "walk lo"}) {
    SCOPED_TRACE(input);
    const Pipe in = makePipe(O_NONBLOCK);
    ASSERT_GE(in.read.get(), 0);
    ASSERT_TRUE(sent(in.write.get(), input));
    const GameResult run = runGameOn(in.read.get());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, firstTurn + walkTurn + "\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, readFailure + "Resource temporarily unavailable\n");
  }
}

// AddressSanitizer needs far more address space than these two tests leave the game, so a game
// built with it cannot be tested so.
#if !defined(__SANITIZE_ADDRESS__)
// NUL bytes are not white space, so /dev/zero is one word that never ends: reading it runs out of
// memory, and that is a failed read, not the end of the input.
TEST(FailedInput, WordThatOutgrowsMemoryIsReported) {
  const Descriptor zeros(open("/dev/zero", O_RDONLY | O_CLOEXEC));
  ASSERT_GE(zeros.get(), 0);
  Setting setting;
  setting.alsoInChild = [] {
    const rlimit limit = {64 << 20, 64 << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const GameResult run = runGameOn(zeros.get(), setting);
  EXPECT_EQ(run.out, firstTurn + "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, readFailure + "Cannot allocate memory\n");
}

// A long word takes memory twice: while it is read, as it grows, and when the lookup copies it.
// Across a range of address-space limits, memory runs out in the one or the other or not at all,
// and wherever it runs out the game closes the prompt line and says so; it never aborts. (The
// range fits a word of this size on both standard libraries.)
TEST(FailedInput, MemoryRunningOutAroundALongWordIsReported) {
  const std::string word(10 << 20, 'A');
  const File in = inputFile("walk\n" + word + "\nlose\n");
  const std::string played =
      firstTurn + walkTurn + rules::noSuchState(word) + walkTurn + rules::goodbye;
  const std::string lookupFailure = "stategame: cannot look up the word: Cannot allocate memory\n";
  int inTheLookup = 0;
  for (rlim_t mebibytes = 16; mebibytes <= 48; ++mebibytes) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB of address space");
    lseek(fileno(in.get()), 0, SEEK_SET);
    Setting setting;
    setting.alsoInChild = [mebibytes] {
      const rlimit limit = {mebibytes << 20, mebibytes << 20};
      setrlimit(RLIMIT_AS, &limit);
    };
    const GameResult run = runGameOn(fileno(in.get()), setting);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.signal, 0) << run.err;
    if (run.exitCode == 0) {
      EXPECT_TRUE(sameBytes(run.out, played));
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, firstTurn + walkTurn + "\n");
    if (run.err == lookupFailure) {
      ++inTheLookup;
    } else {
      EXPECT_EQ(run.err, readFailure + "Cannot allocate memory\n");
    }
  }
  EXPECT_GT(inTheLookup, 0) << "memory never ran out in the lookup: the limits no longer reach it";
}
#endif  // !defined(__SANITIZE_ADDRESS__)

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
    EXPECT_EQ(run.err, writeFailure + c.cause + "\n");
  }
}

// The last line is the one that says the game was finished: losing it must not look like success.
TEST(FailedOutput, GoodbyeThatCannotBeWrittenFails) {
  const std::string beforeGoodbye = firstTurn + walkTurn;
  Setting setting;
  setting.roomForOutput = beforeGoodbye.size();
  const GameResult run = runGame("walk\nlose\n", setting);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, beforeGoodbye);
  EXPECT_EQ(run.err, writeFailure + "File too large\n");
}

// Wherever the room for output ends, in a message or between two, the reader gets the dialogue up
// to there and nothing after it, and the failure is named. Under `stdbuf -oL` C's stdout is
// line-buffered, as it is at a terminal, which a game that writes through it must not let hide a
// failed write.
TEST(FailedOutput, CutsTheDialogueWhereverTheRoomEnds) {
  const std::vector<std::string> messages = {
      rules::stateLine("idle"),
      rules::prompt,
      rules::moveRefused("idle", "run"),
      rules::stateLine("idle"),
      rules::prompt,
      rules::noSuchState("wlak"),
      rules::stateLine("idle"),
      rules::prompt,
      rules::stateLine("walk"),
      rules::prompt,
      rules::goodbye,
  };
  std::string dialogue;
  std::vector<std::size_t> rooms;
  for (const std::string& message : messages) {
    for (std::size_t into : {std::size_t{0}, std::size_t{1}, message.size() / 2})
      rooms.push_back(dialogue.size() + into);
    dialogue += message;
  }
  const std::vector<std::string> buffering[] = {{}, {"stdbuf", "-oL"}};
  for (const std::vector<std::string>& runUnder : buffering) {
    for (const std::size_t room : rooms) {
      SCOPED_TRACE((runUnder.empty() ? "" : "line-buffered, ") + std::to_string(room) +
                   " bytes of room");
      Setting setting;
      setting.runUnder = runUnder;
      setting.roomForOutput = room;
      // stdbuf preloads a library, which AddressSanitizer would refuse to start under.
      setting.alsoInChild = [] { setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1); };
      const GameResult run = runGame("run\nwlak\nwalk\nlose\n", setting);
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.out, dialogue.substr(0, room));
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, writeFailure + "File too large\n");
    }
  }
}

// Once its output has failed, the game reads no more input: a file of moves is left untouched for
// whatever runs next, wherever the first turn could not be written.
TEST(FailedOutput, LeavesTheInputUnread) {
  for (const std::size_t room :
       {std::size_t{0}, rules::stateLine("idle").size(), firstTurn.size() - 1}) {
    SCOPED_TRACE(std::to_string(room) + " bytes of room");
    Setting setting;
    setting.roomForOutput = room;
    off_t offset = -1;
    const GameResult run = runGameOnAFile("walk\nlose\n", offset, setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(offset, 0) << "the input was read";
  }
}

// The input is a directory, so a read fails too. When the prompt cannot be written the game reads
// nothing; when the line end that closes the prompt cannot be written after the read has failed,
// both have failed, and the cause named is the write's.
TEST(FailedOutput, IsNamedWhenTheReadFailsToo) {
  const Descriptor directory(open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(directory.get(), 0);
  for (const std::string& room : {rules::stateLine("idle"), firstTurn}) {
    SCOPED_TRACE("room for \"" + room + '"');
    Setting setting;
    setting.roomForOutput = room.size();
    const GameResult run = runGameOn(directory.get(), setting);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, room);
    EXPECT_EQ(run.err, writeFailure + "File too large\n");
  }
}

// A failure line reaches standard error in one write, so that another program writing there cannot
// split it. A socket that keeps the bounds of each write shows them.
TEST(FailureLine, IsOneWrite) {
  const Descriptor directory(open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(directory.get(), 0);
  const Descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(full.get(), 0);
  const File in = inputFile("walk\nlose\n");
  const File out(std::tmpfile());
  const struct {
    int in;
    int out;
    std::string line;
  } cases[] = {
      {directory.get(), fileno(out.get()), readFailure + "Is a directory\n"},
      {fileno(in.get()), full.get(), writeFailure + "No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    const pid_t pid = startGame([&] { placeStreams(c.in, c.out, theirs.get()); });
    ASSERT_GT(pid, 0);
    theirs = Descriptor();
    std::vector<std::string> writes;
    readFrom(ours.get(), {}, waitTime, &writes);
    EXPECT_EQ(waitForGame(pid).exitCode, 1);
    EXPECT_EQ(writes, std::vector<std::string>{c.line});
  }
}

const int pageSize = static_cast<int>(sysconf(_SC_PAGESIZE));

struct TracedRun {
  GameResult run;
  std::string cannotTrace;  // why the game could not be traced, when it could not
  int failedCalls = 0;      // how many of the game's system calls failed
};

// Exits the child when it cannot be traced, as under a debugger or strace -f.
constexpr int untraceable = 125;

// Plays one game whose standard output is a non-blocking pipe with room for four pages, read only
// right after one of the game's system calls has failed. So a message longer than that goes out
// in part, the write after it fails with EAGAIN, and any write after that would go through again,
// as on a device that fills up and frees again. (A write of up to a page goes into a pipe whole or
// not at all, so it takes a longer one to go through in part.)
TracedRun runGameOnAFlakyPipe(int in) {
  TracedRun traced;
  GameResult& run = traced.run;
  Pipe out = makePipe(O_NONBLOCK);
  if (out.read.get() < 0 || fcntl(out.write.get(), F_SETPIPE_SZ, 4 * pageSize) < 0) {
    traced.cannotTrace = std::string("no pipe of four pages: ") + std::strerror(errno);
    return traced;
  }
  const File err(std::tmpfile());
  const pid_t pid = startGame([&] {
    placeStreams(in, out.write.get(), fileno(err.get()));
    // LeakSanitizer cannot do its work under a tracer.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      dprintf(2, "%s", std::strerror(errno));
      _exit(untraceable);
    }
  });
  out.write = Descriptor();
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
      if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        traced.cannotTrace = std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno);
      atExec = false;
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call;
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) {
        traced.cannotTrace = std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno);
      } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && call.exit.is_error) {
        ++traced.failedCalls;
        run.out += readFrom(out.read.get(), {}, std::chrono::milliseconds(0));
      }
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
  }
  run.timedOut = run.exitCode == -1 && run.signal == 0;
  run.out += readFrom(out.read.get(), {}, std::chrono::milliseconds(0));
  run.err = readAll(err.get());
  if (run.exitCode == untraceable) traced.cannotTrace = "PTRACE_TRACEME: " + run.err;
  return traced;
}

// Once a write has failed, nothing more may reach the reader: not the rest of that message, not a
// later one, nothing at exit. What it got is the start of the dialogue and ends where the write
// failed.
TEST(FailedOutput, NothingIsWrittenAfterAWriteFails) {
  const std::string longWord(5 * static_cast<std::size_t>(pageSize), 'A');
  const File in = inputFile(longWord + "\nwalk\nlose\n");
  const TracedRun traced = runGameOnAFlakyPipe(fileno(in.get()));
  // Without the tracer the pipe is never drained, every write after the first that fails fails
  // too, and the checks below would hold whatever the game did.
  if (!traced.cannotTrace.empty()) GTEST_SKIP() << "cannot trace the game: " << traced.cannotTrace;
  const GameResult& run = traced.run;
  ASSERT_FALSE(run.timedOut);
  ASSERT_GT(traced.failedCalls, 0) << "none of the game's system calls failed";
  const std::string dialogue =
      firstTurn + rules::noSuchState(longWord) + firstTurn + walkTurn + rules::goodbye;
  EXPECT_GT(run.out.size(), (firstTurn + "Sorry ").size()) << "no write went through in part";
  EXPECT_LT(run.out.size(), (firstTurn + rules::noSuchState(longWord)).size());
  EXPECT_TRUE(sameBytes(run.out, dialogue, true));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, writeFailure + "Resource temporarily unavailable\n");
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
  Pipe in = makePipe();
  Pipe out = makePipe();
  ASSERT_GE(in.read.get(), 0);
  ASSERT_GE(out.read.get(), 0);
  const pid_t pid = startGame([&] { placeStreams(in.read.get(), out.write.get(), 2); });
  ASSERT_GT(pid, 0);
  in.read = Descriptor();
  out.write = Descriptor();

  EXPECT_EQ(readFrom(out.read.get(), firstTurn), firstTurn);
  EXPECT_TRUE(sent(in.write.get(), "walk\n"));
  EXPECT_EQ(readFrom(out.read.get(), walkTurn), walkTurn);
  EXPECT_TRUE(sent(in.write.get(), "lose\n"));
  EXPECT_EQ(readFrom(out.read.get()), rules::goodbye);
  EXPECT_EQ(waitForGame(pid).exitCode, 0);
}

// Each message leaves the game in a write of its own as soon as it is complete. A socket that keeps
// the bounds of each write shows them, where a pipe would run them together.
TEST(ThroughASocket, EachMessageIsAWriteOfItsOwn) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const Descriptor ours(ends[0]);
  Descriptor theirs(ends[1]);
  const File in = inputFile("run\nwlak\nwalk\nlose\n");
  const pid_t pid = startGame([&] { placeStreams(fileno(in.get()), theirs.get(), 2); });
  ASSERT_GT(pid, 0);
  theirs = Descriptor();
  std::vector<std::string> writes;
  readFrom(ours.get(), {}, waitTime, &writes);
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
// returns its process id; `master` is the terminal's other side. `alsoInChild` runs once the
// terminal is the game's.
pid_t startGameAtATerminal(Descriptor& master, const std::function<void()>& alsoInChild = {}) {
  int ours = -1;
  int theirs = -1;
  if (openpty(&ours, &theirs, nullptr, nullptr, nullptr) != 0) return -1;
  master = Descriptor(ours);
  const pid_t pid = startGame([&] {
    close(ours);
    login_tty(theirs);
    if (alsoInChild) alsoInChild();
  });
  close(theirs);
  return pid;
}

// What a player sees at a terminal, with the terminal's echo and its CR LF line ends.
TEST(AtATerminal, PromptShowsBeforeTheReadAndCtrlDEndsTheGame) {
  Descriptor master;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);

  const std::string idle =
      "You are in the idle state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readFrom(master.get(), idle), idle);
  EXPECT_TRUE(sent(master.get(), "walk\n"));
  const std::string walk =
      "walk\r\nYou are in the walk state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readFrom(master.get(), walk), walk);
  EXPECT_TRUE(sent(master.get(), "\x04"));
  EXPECT_EQ(readFrom(master.get()), "\r\n");

  master = Descriptor();
  EXPECT_EQ(waitForGame(pid).exitCode, 1);
}

// A terminal that hangs up while the game ignores SIGHUP (as under nohup) fails every write after
// it, and the game says so rather than end as if its input had merely ended.
TEST(AtATerminal, HangingUpFailsTheNextWrite) {
  const File err(std::tmpfile());
  Descriptor master;
  const pid_t pid = startGameAtATerminal(master, [&] {
    dup2(fileno(err.get()), 2);
    signal(SIGHUP, SIG_IGN);
  });
  ASSERT_GT(pid, 0);
  const std::string idle =
      "You are in the idle state....\r\n\r\nWhat state would you like to go to? ";
  EXPECT_EQ(readFrom(master.get(), idle), idle);
  master = Descriptor();
  EXPECT_EQ(waitForGame(pid).exitCode, 1);
  EXPECT_EQ(readAll(err.get()), writeFailure + "Input/output error\n");
}

// Plays a game as shown in a document, word by word at a terminal, and checks that the player sees
// exactly that: each word after a prompt is typed there, and the terminal's echo shows it.
void expectPlayedAsShown(const std::string& shownGame) {
  ASSERT_NE(shownGame, "");
  Descriptor master;
  const pid_t pid = startGameAtATerminal(master);
  ASSERT_GT(pid, 0);
  const std::string prompt = "What state would you like to go to? ";
  std::string screen;
  for (std::size_t at = shownGame.find(prompt); at != std::string::npos;
       at = shownGame.find(prompt, at + 1)) {
    const std::size_t wordBegin = at + prompt.size();
    const std::string word =
        shownGame.substr(wordBegin, shownGame.find('\n', wordBegin) - wordBegin);
    const std::string shown = readFrom(master.get(), prompt);
    screen += shown;
    if (shown.size() < prompt.size() ||
        shown.compare(shown.size() - prompt.size(), prompt.size(), prompt) != 0 ||
        !sent(master.get(), word + "\n")) {
      ADD_FAILURE() << "the game did not take \"" << word << "\" after:\n" << screen;
      break;
    }
  }
  screen += readFrom(master.get());
  master = Descriptor();
  EXPECT_EQ(waitForGame(pid).exitCode, 0);

  std::string shown;
  for (char c : screen) {
    if (c != '\r') shown += c;
  }
  EXPECT_EQ(shown, shownGame);
}

TEST(AtATerminal, ReadmeSampleGameIsWhatThePlayerSees) {
  const std::vector<std::string> section =
      linesBetween(linesOf(README_PATH), "## A short game", "## The moves");
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(joined(linesBetween(section, "```text", "```"))));
}

// The manual's example shows every kind of message there is.
TEST(AtATerminal, ManualExampleIsWhatThePlayerSees) {
  const std::string example =
      joined(linesBetween(linesBetween(linesOf(MANUAL_PATH), ".SH EXAMPLES"), ".EX", ".EE"));
  for (const std::string& message : {rules::stateLine("walk"), rules::moveRefused("run", "lose"),
                                     rules::noSuchState("Run"), rules::goodbye}) {
    EXPECT_NE(example.find(message), std::string::npos) << "no \"" << message << '"';
  }
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(example));
}

}  // namespace
