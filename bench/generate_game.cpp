// Writes a long scripted game to standard output: exactly N turns that mix accepted moves, refused
// moves and words that name no state, ending in "lose". The same N and seed give the same bytes on
// every machine.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "state_machine.h"

namespace {

// Moves left to reach "lose" from each state by the shortest way.
int turnsToLose(int state) {
  const std::string name = stateNames[state];
  if (name == "idle") return 2;  // walk, lose
  if (name == "run") return 3;   // idle, walk, lose
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: generate_game TURNS [SEED]\n");
    return 2;
  }
  const long turns = std::atol(argv[1]);
  if (turns < 3) {
    std::fprintf(stderr, "generate_game: a game needs at least 3 turns\n");
    return 2;
  }
  // Raw engine output only: the distributions are not the same across standard libraries.
  std::mt19937 rng(argc == 3 ? static_cast<unsigned>(std::atol(argv[2])) : 2026u);
  const char* const misspelt[] = {"Walk", "idel", "runn", "FALL", "jump", "x", "fight!", "Lose"};
  const char separators[] = {'\n', '\n', '\n', ' ', '\t'};
  const std::vector<std::string> states(stateNames.begin(), stateNames.end());
  const int lose = getStateIdFromName("lose", states);
  const int fall = getStateIdFromName("fall", states);

  std::string out;
  int state = getStateIdFromName("idle", states);
  auto say = [&](const std::string& word) {
    out += word;
    out += separators[rng() % sizeof separators];
  };

  long left = turns;
  for (; left > 3; --left) {
    const unsigned kind = rng() % 20;
    if (kind < 4) {
      say(misspelt[rng() % (sizeof misspelt / sizeof *misspelt)]);
      continue;
    }
    // Accepted moves avoid "lose", which would end the game early, and "fall", whose only way on
    // is "lose".
    const bool accepted = kind < 15;
    int to;
    do {
      to = static_cast<int>(rng() % count);
    } while (allowedMoves[state][to] != accepted || (accepted && (to == lose || to == fall)));
    say(stateNames[to]);
    if (accepted) state = to;
  }
  for (; left > turnsToLose(state); --left) say(stateNames[state]);
  const std::string last = stateNames[state];
  if (last == "run") say("idle");
  if (last == "run" || last == "idle") say("walk");
  say("lose");

  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
