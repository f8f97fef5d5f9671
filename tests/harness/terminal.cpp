// Starts a game at a pseudo-terminal (terminal.h says what for).
#include "terminal.h"

#include <pty.h>
#include <unistd.h>
#include <utmp.h>

Game startGameAtATerminal(Descriptor& master, const std::function<void()>& alsoInChild) {
  int ours = -1;
  int theirs = -1;
  if (openpty(&ours, &theirs, nullptr, nullptr, nullptr) != 0) return Game(-1);
  master = Descriptor(ours);
  Game game = startGame([&] {
    // If the game kept this copy, closing `master` would not hang up its terminal.
    close(ours);
    login_tty(theirs);
    if (alsoInChild) alsoInChild();
  });
  // While this copy stayed open, reads of `master` would never see the game's exit.
  close(theirs);
  return game;
}

std::string onTheScreen(const std::string& text) {
  std::string shown;
  // A CR already before the LF stays, giving "\r\r\n".
  for (char c : text) shown += c == '\n' ? "\r\n" : std::string(1, c);
  return shown;
}
