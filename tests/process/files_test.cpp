// The game with files for its input and output, as a shell's redirections give them: every game
// in tests/games/, a game of thousands of turns, arguments, the offset left in a file of moves,
// failed input and output and both together (a descriptor not open for reading or writing, a
// folder, a full device, no room left at each point of the first turn and at the end), a word cut
// short, and a write cut short anywhere in a game, line-buffered or not.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "documents.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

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
  const Descriptor folder = openFolder(temporaryFolder());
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
       rules::readFailed + "Bad file descriptor\n",
       notAFile},
      {"input a folder",
       folder.get(),
       "",
       Output::file,
       {},
       firstTurn + "\n",
       rules::readFailed + "Is a directory\n",
       notAFile},
      {"output a full device",
       -1,
       shortestInput,
       Output::devFull,
       {},
       "",
       rules::writeFailed + "No space left on device\n",
       unread},
      {"output not open for writing",
       -1,
       shortestInput,
       Output::readOnly,
       {},
       "",
       rules::writeFailed + "Bad file descriptor\n",
       unread},
      {"no room at all", -1, shortestInput, Output::file, 0, "",
       rules::writeFailed + "File too large\n", unread},
      {"room for the state line alone", -1, shortestInput, Output::file, stateLine.size(),
       stateLine, rules::writeFailed + "File too large\n", unread},
      {"no room for the prompt's blank", -1, shortestInput, Output::file, firstTurn.size() - 1,
       firstTurn.substr(0, firstTurn.size() - 1), rules::writeFailed + "File too large\n", unread},
      {"input a folder, no room for the prompt", folder.get(), "", Output::file, stateLine.size(),
       stateLine, rules::writeFailed + "File too large\n", notAFile},
      {"input a folder, no room to close the prompt line", folder.get(), "", Output::file,
       firstTurn.size(), firstTurn, rules::writeFailed + "File too large\n", notAFile},
      {"no input, no room to close the prompt line", -1, "", Output::file, firstTurn.size(),
       firstTurn, rules::writeFailed + "File too large\n", unread},
      {"input ends before lose, no room to close the prompt line", -1, rules::lines(unfinished),
       Output::file, beforeTheEnd.size(), beforeTheEnd, rules::writeFailed + "File too large\n",
       static_cast<off_t>(rules::lines(unfinished).size())},
      {"no room for the goodbye", -1, shortestInput, Output::file, beforeGoodbye.size(),
       beforeGoodbye, rules::writeFailed + "File too large\n", afterLose},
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
    EXPECT_TRUE(sameBytes(run.err, rules::readFailed + "Resource temporarily unavailable\n"));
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
      EXPECT_TRUE(sameBytes(run.err, rules::writeFailed + "File too large\n"));
    }
  }
}

}  // namespace
