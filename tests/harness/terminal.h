// A game at a pseudo-terminal, for the tests that see what a player sees.
#ifndef STATEGAME_TESTS_HARNESS_TERMINAL_H_
#define STATEGAME_TESTS_HARNESS_TERMINAL_H_

#include <functional>
#include <string>

#include "game_process.h"

// Starts the game on a new pseudo-terminal with the usual settings (echo, CR LF line ends);
// `master` is the terminal's other side. `alsoInChild` runs once the terminal is the game's.
Game startGameAtATerminal(Descriptor& master, const std::function<void()>& alsoInChild = {});

// Text as a terminal shows it, with CR LF line ends.
std::string onTheScreen(const std::string& text);

#endif  // STATEGAME_TESTS_HARNESS_TERMINAL_H_
