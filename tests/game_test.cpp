// Drives the game as a process, as a player, a script or a shell would, and checks every byte it
// writes and how it ends: the golden games, arguments, files, pipes, a socket and a terminal,
// failed input and output, memory running out, and the documents' sample games and statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// A game that the character finishes in as few moves as the table allows.
const std::vector<std::string> shortest = rules::shortestGame();
const std::string shortestInput = rules::lines(shortest);
const std::string firstTurn = rules::stateLine("idle") + rules::prompt;

// The same words with the last one left out: a game that its input leaves unfinished.
std::vector<std::string> allButTheLast(std::vector<std::string> words) {
  words.pop_back();
  return words;
}

// What a game of `words` writes until it would read another word: its dialogue without the line
// end that closes the open prompt line at the end of input.
std::string upToTheNextWord(const std::vector<std::string>& words) {
  const rules::Game game = rules::play(words);
  std::string out = game.out();
  if (game.status == 1) out.pop_back();
  return out;
}

// The folder of golden games, open for reading: a descriptor that every read fails on.
Descriptor openFolder() {
  Descriptor folder(open(GAMES_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_GE(folder.get(), 0) << GAMES_DIR << ": " << std::strerror(errno);
  return folder;
}

// For a game built with AddressSanitizer: adds an option to those it is given already.
void addSanitizerOption(const std::string& option) {
  const char* given = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (given != nullptr ? std::string(given) + ":" : "").append(option).c_str(),
         1);
}

const std::string readFailure = "stategame: cannot read standard input: ";
const std::string writeFailure = "stategame: cannot write to standard output: ";

// Every other process test requires this one: when the game cannot be run at all (it is not
// there, is no program, or dies or hangs before it writes a byte), they are not run, rather than
// each fail the same way or wait out its time. A game that runs but plays wrong passes here, and
// fails every test that sees its fault.
TEST(GameUnderTest, CanBeRun) {
  const std::string why = whyNoGame();
  ASSERT_TRUE(why.empty()) << why;
  const GameResult run = runGame(shortestInput);
  if (!run.out.empty()) return;
  ASSERT_TRUE(endedByItself(run)) << "with nothing written";
  EXPECT_EQ(run.signal, 0) << "the game was killed by " << strsignal(run.signal)
                           << " before it wrote anything";
  EXPECT_NE(run.exitCode, 126) << "the game could not be run: " << quoted(run.err, 0, 200);
  EXPECT_NE(run.exitCode, 127) << "the game could not be run: " << quoted(run.err, 0, 200);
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
    const std::string status = readFile(base + ".status");
    ASSERT_EQ(status, std::to_string(std::atoi(status.c_str())) + "\n") << "not a status";
    const GameResult run = runGame(readFile(base + ".in"));
    EXPECT_TRUE(exitedWith(run, std::atoi(status.c_str())));
    EXPECT_TRUE(sameBytes(run.out, readFile(base + ".out")));
    EXPECT_TRUE(sameBytes(run.err, ""));
  }
}

// A game of thousands of turns is played whole, every turn as the rules say: a cycle of words,
// names and others, then the shortest way to "lose" from wherever the cycle left the character.
TEST(LongGame, EveryTurnIsPlayedAsTheRulesSay) {
  const std::vector<std::string> cycle = {"walk",  "run",  "idle", "walk", "fight", "run",
                                          "getup", "idle", "wlak", "fall", "idle",  "Walk"};
  std::vector<std::string> words;
  while (words.size() < 5000) words.insert(words.end(), cycle.begin(), cycle.end());
  const std::vector<std::string> end = rules::shortestGame(rules::names[rules::play(words).at]);
  words.insert(words.end(), end.begin(), end.end());
  const rules::Game expected = rules::play(words);
  ASSERT_EQ(expected.status, 0);
  const GameResult run = runGame(rules::lines(words));
  EXPECT_TRUE(exitedWith(run, 0));
  EXPECT_TRUE(sameBytes(run.out, expected.out()));
  EXPECT_TRUE(sameBytes(run.err, ""));
}

// A script that hands the rest of a file to another program once the game is over, as
// `{ stategame; cat; } < moves.txt` does, finds it starting right after the word "lose".
TEST(SeekableInput, IsLeftJustAfterTheWordLose) {
  const std::string farAhead(20000, 'x');
  const auto game = [](std::string_view between) { return rules::joined(shortest, between); };
  const struct {
    std::string input;
    std::string rest;
  } cases[] = {
      {game("\n") + "\n", "\n"},
      {game("\n") + "\nthe rest\n", "\nthe rest\n"},
      {game(" "), ""},
      {" \t" + game("\n\n  ") + " \t x", " \t x"},
      {game("\n") + "\n" + farAhead, "\n" + farAhead},
      {farAhead + " " + game(" ") + "\nrest", "\nrest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quoted(c.input, 0, 40));
    const GameResult run = runGame(c.input);
    ASSERT_TRUE(exitedWith(run, 0));
    EXPECT_EQ(run.inputOffset, static_cast<off_t>(c.input.size() - c.rest.size()));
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
    const GameResult run = runGame(shortestInput, setting);
    EXPECT_TRUE(exitedWith(run, 2));
    EXPECT_TRUE(sameBytes(run.out, ""));
    EXPECT_TRUE(sameBytes(run.err, rules::usage));
    EXPECT_EQ(run.inputOffset, 0) << "the input was read";
  }
}

// Where the input fails, or the output, or both, the game ends with status 1 and one line that
// names the failure: the output's when both failed, also when the failed write is the line end
// that closes the prompt line at the end of input. Once the output has failed, the game reads no
// more: a file of moves is left where it was. Each row is one game: its input, where its output
// goes and the room it has there, and what it must leave: the bytes written (to a file), the
// failure line and the input's offset (a file's).
TEST(Failures, EndTheGameWithTheirCause) {
  const Descriptor folder = openFolder();
  const Descriptor writeOnly(open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(writeOnly.get(), 0);
  const std::string stateLine = rules::stateLine("idle");
  const std::vector<std::string> unfinished = allButTheLast(shortest);
  const std::string beforeTheEnd = upToTheNextWord(unfinished);
  const std::string whole = rules::play(shortest).out();
  const std::string beforeGoodbye = whole.substr(0, whole.size() - rules::goodbye.size());
  const off_t unread = 0;
  const off_t notAFile = -1;
  const off_t afterLose = static_cast<off_t>(shortestInput.size() - 1);
  const struct {
    const char* what;
    int in;  // a descriptor, or -1 for a file that holds `moves`
    std::string moves;
    Output output;
    std::optional<rlim_t> room;
    std::string out;  // what a file on standard output gets
    std::string err;
    off_t offset;  // where a file of moves is left, or notAFile
  } cases[] = {
      {"input not open for reading",
       writeOnly.get(),
       "",
       Output::file,
       {},
       firstTurn + "\n",
       readFailure + "Bad file descriptor\n",
       notAFile},
      {"input a folder",
       folder.get(),
       "",
       Output::file,
       {},
       firstTurn + "\n",
       readFailure + "Is a directory\n",
       notAFile},
      {"output a full device",
       -1,
       shortestInput,
       Output::devFull,
       {},
       "",
       writeFailure + "No space left on device\n",
       unread},
      {"output not open for writing",
       -1,
       shortestInput,
       Output::readOnly,
       {},
       "",
       writeFailure + "Bad file descriptor\n",
       unread},
      {"no room at all", -1, shortestInput, Output::file, 0, "", writeFailure + "File too large\n",
       unread},
      {"room for the state line alone", -1, shortestInput, Output::file, stateLine.size(),
       stateLine, writeFailure + "File too large\n", unread},
      {"no room for the prompt's blank", -1, shortestInput, Output::file, firstTurn.size() - 1,
       firstTurn.substr(0, firstTurn.size() - 1), writeFailure + "File too large\n", unread},
      {"input a folder, no room for the prompt", folder.get(), "", Output::file, stateLine.size(),
       stateLine, writeFailure + "File too large\n", notAFile},
      {"input a folder, no room to close the prompt line", folder.get(), "", Output::file,
       firstTurn.size(), firstTurn, writeFailure + "File too large\n", notAFile},
      {"no input, no room to close the prompt line", -1, "", Output::file, firstTurn.size(),
       firstTurn, writeFailure + "File too large\n", unread},
      {"input ends before lose, no room to close the prompt line", -1, rules::lines(unfinished),
       Output::file, beforeTheEnd.size(), beforeTheEnd, writeFailure + "File too large\n",
       static_cast<off_t>(rules::lines(unfinished).size())},
      {"no room for the goodbye", -1, shortestInput, Output::file, beforeGoodbye.size(),
       beforeGoodbye, writeFailure + "File too large\n", afterLose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const File moves = inputFile(c.moves);
    const int in = c.in >= 0 ? c.in : fileno(moves.get());
    Setting setting;
    setting.output = c.output;
    setting.roomForOutput = c.room;
    const GameResult run = runGameOn(in, setting);
    EXPECT_TRUE(exitedWith(run, 1));
    EXPECT_TRUE(sameBytes(run.out, c.out));
    EXPECT_TRUE(sameBytes(run.err, c.err));
    if (c.offset != notAFile) {
      EXPECT_EQ(run.inputOffset, c.offset);
    }
  }
}

// A read that fails in the middle of a word ends the game there: the word it cut short is not
// played, not even when what came of it names a state. A non-blocking pipe that runs dry fails the
// read at once.
TEST(FailedInput, WordCutShortIsNotPlayed) {
  const std::string whole = rules::joined(shortest, " ");
  for (const std::string& input : {whole, whole.substr(0, whole.size() - 2)}) {
    SCOPED_TRACE(input);
    const Pipe in = makePipe(O_NONBLOCK);
    ASSERT_GE(in.read.get(), 0);
    ASSERT_TRUE(sent(in.write.get(), input));
    const GameResult run = runGameOn(in.read.get());
    EXPECT_TRUE(exitedWith(run, 1));
    EXPECT_TRUE(sameBytes(run.out, rules::play(allButTheLast(shortest)).out()));
    EXPECT_TRUE(sameBytes(run.err, readFailure + "Resource temporarily unavailable\n"));
  }
}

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
  EXPECT_TRUE(exitedWith(run, 1));
  EXPECT_TRUE(sameBytes(run.out, firstTurn + "\n"));
  EXPECT_TRUE(sameBytes(run.err, readFailure + "Cannot allocate memory\n"));
}

// Memory may run out at any allocation the game's process makes, from the libraries' start-up on:
// before the first turn, while a word is read, while it is looked up. Each of them fails in turn,
// alone and then from there on for good, in a game with a word of a mebibyte, and wherever memory
// runs out the game either plays on to the right end or stops there: what it wrote is the start of
// the dialogue, the prompt line closed if one was open, with status 1 and one line that says what
// ran out of memory. It never aborts. Where the prompt line was open, the game is played again
// with no room for the line end that closes it: then the write's failure is the one named.
TEST(FailedAllocation, AnyOneEndsTheGameWithItsCause) {
  const std::string word(1 << 20, 'A');
  std::vector<std::string> words = shortest;
  words.insert(words.end() - 1, word);
  const std::string input = rules::lines(words);
  const std::string dialogue = rules::play(words).out();
  const std::string outOfMemory = ": Cannot allocate memory\n";
  const std::string atStart = "stategame: cannot start the game" + outOfMemory;
  const std::string inTheRead = readFailure + "Cannot allocate memory\n";
  const std::string inTheLookup = "stategame: cannot look up the word" + outOfMemory;

  unsigned long allocations = 0;
  const GameResult whole = runGameShortOfMemory(input, {}, allocations);
  ASSERT_TRUE(exitedWith(whole, 0)) << quoted(whole.err, 0, 200);
  ASSERT_TRUE(sameBytes(whole.out, dialogue));
  ASSERT_GT(allocations, 0u) << "the preloaded library counted nothing";

  for (const bool forGood : {false, true}) {
    std::map<std::string, int> endings;
    for (unsigned long failing = 1; failing <= allocations; ++failing) {
      SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations) +
                   (forGood ? " failing for good" : " failing alone"));
      unsigned long counted = 0;
      const GameResult run = runGameShortOfMemory(input, {failing, forGood}, counted);
      ASSERT_TRUE(endedByItself(run));
      ASSERT_EQ(run.signal, 0) << strsignal(run.signal) << ", " << quoted(run.err, 0, 200);
      EXPECT_GE(counted, failing) << "the allocation to fail never came";
      if (run.exitCode == 0) {
        EXPECT_TRUE(sameBytes(run.out, dialogue));
        EXPECT_TRUE(sameBytes(run.err, ""));
        continue;
      }
      EXPECT_EQ(run.exitCode, 1);
      ++endings[run.err];
      if (run.err == atStart) {
        EXPECT_TRUE(sameBytes(run.out, ""));
        continue;
      }
      ASSERT_TRUE(run.err == inTheRead || run.err == inTheLookup) << quoted(run.err, 0, 200);
      const std::string closed = rules::prompt + "\n";
      ASSERT_GE(run.out.size(), closed.size());
      EXPECT_EQ(run.out.substr(run.out.size() - closed.size()), closed);
      const std::string open = run.out.substr(0, run.out.size() - 1);
      EXPECT_TRUE(sameBytes(open, dialogue, true));

      Setting noRoomToClose;
      noRoomToClose.roomForOutput = open.size();
      const GameResult again =
          runGameShortOfMemory(input, {failing, forGood}, counted, noRoomToClose);
      EXPECT_TRUE(exitedWith(again, 1));
      EXPECT_TRUE(sameBytes(again.out, open));
      EXPECT_TRUE(sameBytes(again.err, writeFailure + "File too large\n"));
    }
    // Each place where memory can run out was reached, so that none passes by being missed.
    SCOPED_TRACE(forGood ? "failing for good" : "failing alone");
    EXPECT_GT(endings[atStart], 0);
    EXPECT_GT(endings[inTheRead], 0);
    EXPECT_GT(endings[inTheLookup], 0);
  }
}

// Wherever the room for output ends, in a message or between two, the reader gets the dialogue up
// to there and nothing after it, and the failure is named. Under `stdbuf -oL` C's stdout is
// line-buffered, as it is at a terminal, which a game that writes through it must not let hide a
// failed write.
TEST(FailedOutput, CutsTheDialogueWhereverTheRoomEnds) {
  std::vector<std::string> words = {rules::refusedFrom("idle"), "wlak"};
  words.insert(words.end(), shortest.begin(), shortest.end());
  const std::vector<std::string> messages = rules::play(words).messages;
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
      setting.alsoInChild = [] { addSanitizerOption("verify_asan_link_order=0"); };
      const GameResult run = runGame(rules::lines(words), setting);
      EXPECT_TRUE(exitedWith(run, 1));
      EXPECT_TRUE(sameBytes(run.out, dialogue.substr(0, room)));
      EXPECT_TRUE(sameBytes(run.err, writeFailure + "File too large\n"));
    }
  }
}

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
    return {{folder.get(), fileno(out.get()), readFailure + "Is a directory\n"},
            {fileno(in.get()), full.get(), writeFailure + "No space left on device\n"}};
  }
  const Descriptor folder = openFolder();
  const Descriptor full{open("/dev/full", O_WRONLY | O_CLOEXEC)};
  const File in = inputFile(shortestInput);
  const File out{temporaryFile()};
};

// A failure line reaches standard error in one write, so that another program writing there cannot
// split it. A socket that keeps the bounds of each write shows them.
TEST_F(FailureLine, IsOneWrite) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    GameResult run;
    EXPECT_TRUE(sameWrites(writesOnASocket(2, c.in, c.out, run), {c.line}));
    EXPECT_TRUE(exitedWith(run, 1));
  }
}

const int pageSize = static_cast<int>(sysconf(_SC_PAGESIZE));

struct TracedRun {
  GameResult run;
  std::string cannotTrace;  // why the game could not be traced, when it could not
  int failedCalls = 0;      // how many of the game's system calls failed
  int writesToError = 0;    // how many write calls the game made on its standard error
};

// Exits the child when it cannot be traced, as under a debugger or strace -f.
constexpr int untraceable = 125;

// Plays one game traced by this process, which stops it at the entry and the exit of every system
// call. `setUp` places its streams; `afterFailedCall` runs each time one of its calls has failed.
// Fills everything but the run's out and err.
TracedRun traceGame(const std::function<void()>& setUp,
                    const std::function<void()>& afterFailedCall = {}) {
  TracedRun traced;
  GameResult& run = traced.run;
  Game game = startGame([&] {
    setUp();
    // LeakSanitizer cannot do its work under a tracer.
    addSanitizerOption("detect_leaks=0");
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      dprintf(2, "%s", std::strerror(errno));
      _exit(untraceable);
    }
  });
  // The first stop is at the exec; then the game stops at the entry and the exit of every
  // system call.
  bool atExec = true;
  int status = 0;
  while (game.waitForChange(status)) {
    if (!WIFSTOPPED(status)) {
      recordEnd(status, run);
      break;
    }
    int signal = 0;
    if (atExec) {
      if (ptrace(PTRACE_SETOPTIONS, game.pid(), nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        traced.cannotTrace = std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno);
      atExec = false;
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call;
      if (ptrace(PTRACE_GET_SYSCALL_INFO, game.pid(), sizeof call, &call) <= 0) {
        traced.cannotTrace = std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno);
      } else if (call.op == PTRACE_SYSCALL_INFO_ENTRY &&
                 (call.entry.nr == SYS_write || call.entry.nr == SYS_writev) &&
                 call.entry.args[0] == STDERR_FILENO) {
        ++traced.writesToError;
      } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && call.exit.is_error) {
        ++traced.failedCalls;
        if (afterFailedCall) afterFailedCall();
      }
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, game.pid(), nullptr, signal);
  }
  run.timedOut = run.exitCode == -1 && run.signal == 0;
  if (run.exitCode == untraceable) traced.cannotTrace = "PTRACE_TRACEME";
  return traced;
}

// A failure line written to a pipe that nobody reads any more ends the game by SIGPIPE, as it ends
// any console program whose reader went away.
TEST_F(FailureLine, ToAPipeWithNoReaderEndsTheGameBySigpipe) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    Pipe err = makePipe();
    ASSERT_GE(err.read.get(), 0);
    err.read = Descriptor();
    Game game = startGame([&] { placeStreams(c.in, c.out, err.write.get()); });
    ASSERT_TRUE(game.started());
    EXPECT_TRUE(killedBy(game.wait(), SIGPIPE));
  }
}

// A failure line that standard error refuses is not tried again: not by the stream that wrote it,
// not at exit.
TEST_F(FailureLine, IsTriedOnceWhenStandardErrorRefusesIt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    const TracedRun traced = traceGame([&] { placeStreams(c.in, c.out, full.get()); });
    ASSERT_EQ(traced.cannotTrace, "") << "cannot trace the game";
    EXPECT_TRUE(exitedWith(traced.run, 1));
    EXPECT_EQ(traced.writesToError, 1);
  }
}

// Plays one game whose standard output is a non-blocking pipe with room for four pages, read only
// right after one of the game's system calls has failed. So a message longer than that goes out
// in part, the write after it fails with EAGAIN, and any write after that would go through again,
// as on a device that fills up and frees again. (A write of up to a page goes into a pipe whole or
// not at all, so it takes a longer one to go through in part.)
TracedRun runGameOnAFlakyPipe(int in) {
  Pipe out = makePipe(O_NONBLOCK);
  if (out.read.get() < 0 || fcntl(out.write.get(), F_SETPIPE_SZ, 4 * pageSize) < 0) {
    TracedRun traced;
    traced.cannotTrace = std::string("no pipe of four pages: ") + std::strerror(errno);
    return traced;
  }
  const File err(temporaryFile());
  std::string got;
  TracedRun traced =
      traceGame([&] { placeStreams(in, out.write.get(), fileno(err.get())); },
                [&] { got += readFrom(out.read.get(), {}, std::chrono::milliseconds(0)); });
  out.write = Descriptor();
  traced.run.out = got + readFrom(out.read.get(), {}, std::chrono::milliseconds(0));
  traced.run.err = readAll(err.get());
  return traced;
}

// Once a write has failed, nothing more may reach the reader: not the rest of that message, not a
// later one, nothing at exit. What it got is the start of the dialogue and ends where the write
// failed.
TEST(FailedOutput, NothingIsWrittenAfterAWriteFails) {
  const std::string longWord(5 * static_cast<std::size_t>(pageSize), 'A');
  std::vector<std::string> words = {longWord};
  words.insert(words.end(), shortest.begin(), shortest.end());
  const File in = inputFile(rules::lines(words));
  const TracedRun traced = runGameOnAFlakyPipe(fileno(in.get()));
  // Without the tracer the pipe is never drained, every write after the first that fails fails
  // too, and the checks below would hold whatever the game did.
  ASSERT_EQ(traced.cannotTrace, "") << "cannot trace the game";
  const GameResult& run = traced.run;
  EXPECT_TRUE(exitedWith(run, 1));
  ASSERT_GT(traced.failedCalls, 0) << "none of the game's system calls failed";
  const std::string dialogue = rules::play(words).out();
  EXPECT_GT(run.out.size(), (firstTurn + "Sorry ").size()) << "no write went through in part";
  EXPECT_LT(run.out.size(), (firstTurn + rules::noSuchState(longWord)).size());
  EXPECT_TRUE(sameBytes(run.out, dialogue, true));
  EXPECT_TRUE(sameBytes(run.err, writeFailure + "Resource temporarily unavailable\n"));
}

TEST(FailedOutput, ReaderThatWentAwayEndsTheGameLikeAnyConsoleProgram) {
  Setting setting;
  setting.output = Output::brokenPipe;
  const GameResult run = runGame(shortestInput, setting);
  EXPECT_TRUE(killedBy(run, SIGPIPE));
  EXPECT_TRUE(sameBytes(run.err, ""));
}

// A script that waits for each prompt before it answers would hang if a prompt stayed in the
// game's buffer.
TEST(ThroughPipes, EachPromptArrivesBeforeTheGameWaitsForAWord) {
  Pipe in = makePipe();
  Pipe out = makePipe();
  ASSERT_GE(in.read.get(), 0);
  ASSERT_GE(out.read.get(), 0);
  Game game = startGame([&] { placeStreams(in.read.get(), out.write.get(), 2); });
  ASSERT_TRUE(game.started());
  in.read = Descriptor();
  out.write = Descriptor();

  std::string screen = readFrom(out.read.get(), firstTurn);
  EXPECT_TRUE(sameBytes(screen, firstTurn));
  for (std::size_t turn = 1; turn <= shortest.size(); ++turn) {
    const std::vector<std::string> words(shortest.begin(), shortest.begin() + turn);
    const std::string expected = upToTheNextWord(words).substr(screen.size());
    EXPECT_TRUE(sent(in.write.get(), words.back() + "\n"));
    const std::string shown = readFrom(out.read.get(), expected);
    EXPECT_TRUE(sameBytes(shown, expected)) << "after " << words.back();
    screen += shown;
  }
  GameResult run = game.wait();
  run.out = screen;
  EXPECT_TRUE(exitedWith(run, 0));
}

// Each message leaves the game in a write of its own as soon as it is complete. A socket that keeps
// the bounds of each write shows them, where a pipe would run them together.
TEST(ThroughASocket, EachMessageIsAWriteOfItsOwn) {
  std::vector<std::string> words = {rules::refusedFrom("idle"), "wlak"};
  words.insert(words.end(), shortest.begin(), shortest.end());
  const File in = inputFile(rules::lines(words));
  GameResult run;
  const std::vector<std::string> writes = writesOnASocket(1, fileno(in.get()), 2, run);
  EXPECT_TRUE(sameWrites(writes, rules::play(words).messages));
  for (const std::string& write : writes) run.out += write;
  EXPECT_TRUE(exitedWith(run, 0));
}

// Starts the game on a new pseudo-terminal with the usual settings (echo, CR LF line ends);
// `master` is the terminal's other side. `alsoInChild` runs once the terminal is the game's.
Game startGameAtATerminal(Descriptor& master, const std::function<void()>& alsoInChild = {}) {
  int ours = -1;
  int theirs = -1;
  if (openpty(&ours, &theirs, nullptr, nullptr, nullptr) != 0) return Game(-1);
  master = Descriptor(ours);
  Game game = startGame([&] {
    close(ours);
    login_tty(theirs);
    if (alsoInChild) alsoInChild();
  });
  close(theirs);
  return game;
}

// Text as a terminal shows it, with CR LF line ends.
std::string onTheScreen(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? "\r\n" : std::string(1, c);
  return shown;
}

// What a player sees at a terminal, with the terminal's echo and its CR LF line ends.
TEST(AtATerminal, PromptShowsBeforeTheReadAndCtrlDEndsTheGame) {
  Descriptor master;
  Game game = startGameAtATerminal(master);
  ASSERT_TRUE(game.started());

  const std::string idle = onTheScreen(firstTurn);
  std::string screen = readFrom(master.get(), idle);
  EXPECT_TRUE(sameBytes(screen, idle));
  const std::string& word = shortest[0];
  EXPECT_TRUE(sent(master.get(), word + "\n"));
  const std::string next =
      word + onTheScreen("\n" + upToTheNextWord({word}).substr(firstTurn.size()));
  const std::string shown = readFrom(master.get(), next);
  EXPECT_TRUE(sameBytes(shown, next));
  EXPECT_TRUE(sent(master.get(), "\x04"));
  const std::string closed = readFrom(master.get());
  EXPECT_TRUE(sameBytes(closed, "\r\n"));

  master = Descriptor();
  GameResult run = game.wait();
  run.out = screen + shown + closed;
  EXPECT_TRUE(exitedWith(run, 1));
}

// A terminal that hangs up while the game ignores SIGHUP (as under nohup) fails the game's read
// and its writes, and the game says so rather than end as if its input had merely ended. The
// kernel may fail the waiting read before the hang-up has reached the terminal's writes, and then
// the line end that closes the prompt line still goes through, and the read is named; or the
// line end fails too, and the write is named.
TEST(AtATerminal, HangingUpIsAFailureNotTheEndOfInput) {
  const File err(temporaryFile());
  Descriptor master;
  Game game = startGameAtATerminal(master, [&] {
    dup2(fileno(err.get()), 2);
    signal(SIGHUP, SIG_IGN);
  });
  ASSERT_TRUE(game.started());
  const std::string idle = onTheScreen(firstTurn);
  EXPECT_TRUE(sameBytes(readFrom(master.get(), idle), idle));
  master = Descriptor();
  EXPECT_TRUE(exitedWith(game.wait(), 1));
  const std::string line = readAll(err.get());
  if (line.rfind(readFailure, 0) == 0) {
    EXPECT_TRUE(sameBytes(line, readFailure + "Input/output error\n"));
  } else {
    EXPECT_TRUE(sameBytes(line, writeFailure + "Input/output error\n"));
  }
}

// A terminal that hangs up while it is the game's controlling terminal ends the game by SIGHUP,
// which the game leaves at its default, as a shell starts it.
TEST(AtATerminal, HangingUpEndsTheGameBySighup) {
  Descriptor master;
  Game game = startGameAtATerminal(master, [] { signal(SIGHUP, SIG_DFL); });
  ASSERT_TRUE(game.started());
  const std::string idle = onTheScreen(firstTurn);
  EXPECT_TRUE(sameBytes(readFrom(master.get(), idle), idle));
  master = Descriptor();
  EXPECT_TRUE(killedBy(game.wait(), SIGHUP));
}

// A game in a background process group of its terminal, with SIGTTIN ignored, cannot read from
// it: the read fails with EIO while writes still go through. That is a failed read, not the end
// of input. The session's leader, in the foreground, waits for the game and ends as it did.
TEST(AtATerminal, ReadFromTheBackgroundIsAFailureNotTheEndOfInput) {
  const File err(temporaryFile());
  Descriptor master;
  Game game = startGameAtATerminal(master, [&] {
    dup2(fileno(err.get()), 2);
    termios settings;
    tcgetattr(0, &settings);
    settings.c_lflag &= ~TOSTOP;
    tcsetattr(0, TCSANOW, &settings);
    const pid_t background = fork();
    if (background > 0) {
      int status = 0;
      while (waitpid(background, &status, 0) == -1 && errno == EINTR) {
      }
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
    }
    setpgid(0, 0);
    signal(SIGTTIN, SIG_IGN);
  });
  ASSERT_TRUE(game.started());
  const std::string shown = onTheScreen(firstTurn + "\n");
  const std::string screen = readFrom(master.get(), shown);
  EXPECT_TRUE(sameBytes(screen, shown));
  GameResult run = game.wait();
  run.out = screen;
  EXPECT_TRUE(exitedWith(run, 1));
  EXPECT_TRUE(sameBytes(readAll(err.get()), readFailure + "Input/output error\n"));
}

// Plays a game as shown in a document, word by word at a terminal, and checks that the player sees
// exactly that: each word after a prompt is typed there, and the terminal's echo shows it.
void expectPlayedAsShown(const std::string& shownGame) {
  ASSERT_NE(shownGame, "");
  Descriptor master;
  Game game = startGameAtATerminal(master);
  ASSERT_TRUE(game.started());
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
      ADD_FAILURE() << "the game did not take \"" << word << "\" after:\n"
                    << screen.substr(screen.size() > 400 ? screen.size() - 400 : 0);
      break;
    }
  }
  screen += readFrom(master.get());
  master = Descriptor();
  GameResult run = game.wait();
  run.out = screen;
  EXPECT_TRUE(exitedWith(run, 0));

  std::string shown;
  for (char c : screen) {
    if (c != '\r') shown += c;
  }
  EXPECT_TRUE(sameBytes(shown, shownGame));
}

TEST(AtATerminal, ReadmeSampleGameIsWhatThePlayerSees) {
  const std::vector<std::string> section =
      linesBetween(linesOf(README_PATH), "## A short game", "## The moves");
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(joined(linesBetween(section, "```text", "```"))));
}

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
  const std::string readmeText = lowered(joined(readmeSection));
  const std::string manualText = lowered(joined(manualSection));

  const Descriptor folder = openFolder();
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
