// The game at a pseudo-terminal, as a player sees it: the prompt before the read, Ctrl-D, a
// hang-up, a read from the background, and the README's and the manual's sample games played.
#include "terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dialogue.h"
#include "documents.h"
#include "game_process.h"
#include "game_rules.h"

namespace {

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
  if (line.rfind(rules::readFailed, 0) == 0) {
    EXPECT_TRUE(sameBytes(line, rules::readFailed + "Input/output error\n"));
  } else {
    EXPECT_TRUE(sameBytes(line, rules::writeFailed + "Input/output error\n"));
  }
}

// A terminal that hangs up while it is the game's controlling terminal ends the game by SIGHUP,
// which the game leaves at its default, as a shell starts it. The game is stopped when the
// terminal hangs up, so that it cannot see its read fail first: the kernel sends SIGHUP, then
// SIGCONT, and the game, going on, meets SIGHUP before anything else.
TEST(AtATerminal, HangingUpEndsTheGameBySighup) {
  Descriptor master;
  Game game = startGameAtATerminal(master, [] { signal(SIGHUP, SIG_DFL); });
  ASSERT_TRUE(game.started());
  const std::string idle = onTheScreen(firstTurn);
  EXPECT_TRUE(sameBytes(readFrom(master.get(), idle), idle));
  ASSERT_EQ(kill(game.pid(), SIGSTOP), 0);
  siginfo_t changed{};
  ASSERT_EQ(waitid(P_PID, game.pid(), &changed, WSTOPPED | WEXITED | WNOWAIT), 0);
  ASSERT_EQ(changed.si_code, CLD_STOPPED) << "the game ended before the terminal hung up";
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
  EXPECT_TRUE(sameBytes(readAll(err.get()), rules::readFailed + "Input/output error\n"));
}

// Plays a game as shown in a document, word by word at a terminal, and checks that the player sees
// exactly that: each word after a prompt is typed there, and the terminal's echo shows it.
void expectPlayedAsShown(const std::string& shownGame) {
  ASSERT_NE(shownGame, "");
  Descriptor master;
  Game game = startGameAtATerminal(master);
  ASSERT_TRUE(game.started());
  const std::string prompt = rules::prompt.substr(1);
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
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(textOf(linesBetween(section, "```text", "```"))));
}

// The manual's example shows every kind of message there is.
TEST(AtATerminal, ManualExampleIsWhatThePlayerSees) {
  const std::string example =
      textOf(linesBetween(linesBetween(linesOf(MANUAL_PATH), ".SH EXAMPLES"), ".EX", ".EE"));
  for (const std::string& message : {rules::stateLine("walk"), rules::moveRefused("run", "lose"),
                                     rules::noSuchState("Run"), rules::goodbye}) {
    EXPECT_NE(example.find(message), std::string::npos) << "no \"" << message << '"';
  }
  ASSERT_NO_FATAL_FAILURE(expectPlayedAsShown(example));
}

}  // namespace
