// Writes a long scripted game to standard output: exactly N turns that mix accepted moves, refused
// moves and words that name no state, ending in "lose". The same N and seed give the same bytes on
// every machine.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "state_machine.h"

namespace {

int stateNamed(std::string_view name) {
  return getStateIdFromName(std::string(name), makeStates());
}

// The fewest moves from each state to `goal`, by the table of moves; -1 where it cannot be reached.
std::array<int, count> movesTo(int goal) {
  std::array<int, count> moves;
  moves.fill(-1);
  moves[goal] = 0;
  for (int step = 1; step < count; ++step) {
    for (int from = 0; from < count; ++from) {
      if (moves[from] != -1) continue;
      for (int to = 0; to < count; ++to) {
        if (allowedMoves[from][to] && moves[to] == step - 1) moves[from] = step;
      }
    }
  }
  return moves;
}

// The states that the random part of a game walks through: those reached from `start` by moves
// that avoid `lose` and `fall`.
std::array<bool, count> walkable(int start, int lose, int fall) {
  std::array<bool, count> reached{};
  reached[start] = true;
  for (int step = 1; step < count; ++step) {
    for (int from = 0; from < count; ++from) {
      for (int to = 0; to < count; ++to) {
        if (reached[from] && allowedMoves[from][to] && to != lose && to != fall) reached[to] = true;
      }
    }
  }
  return reached;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: generate_game TURNS [SEED]\n");
    return 2;
  }
  const long turns = std::atol(argv[1]);
  // Raw engine output only: the distributions are not the same across standard libraries.
  std::mt19937 rng(argc == 3 ? static_cast<unsigned>(std::atol(argv[2])) : 2026u);
  const char separators[] = {'\n', '\n', '\n', ' ', '\t'};
  const int lose = stateNamed("lose");
  const int fall = stateNamed("fall");
  const std::array<int, count> toLose = movesTo(lose);
  const int idle = stateNamed("idle");
  // Every state that the walk can reach needs a move to refuse and a way on to "lose"; a table
  // without them would leave the loops below looking for one forever.
  const std::array<bool, count> reached = walkable(idle, lose, fall);
  for (int state = 0; state < count; ++state) {
    if (!reached[state]) continue;
    bool refusesOne = false;
    for (int to = 0; to < count; ++to) refusesOne = refusesOne || !allowedMoves[state][to];
    const char* missing = !refusesOne           ? "refuses no move"
                          : toLose[state] == -1 ? "has no way to lose"
                                                : nullptr;
    if (missing != nullptr) {
      std::fprintf(stderr, "generate_game: the state %s %s\n",
                   std::string(stateNames[state]).c_str(), missing);
      return 1;
    }
  }
  // Accepted moves avoid "lose", which would end the game early, and "fall", whose only way on is
  // "lose"; so the random part of the game stays among the states it can walk freely, and the
  // farthest of them from "lose" says how many turns the way out needs.
  int wayOut = 0;
  for (int state = 0; state < count; ++state) {
    if (state != fall && toLose[state] > wayOut) wayOut = toLose[state];
  }
  if (turns < wayOut) {
    std::fprintf(stderr, "generate_game: a game needs at least %d turns\n", wayOut);
    return 2;
  }

  std::string out;
  auto say = [&](std::string_view word) {
    out += word;
    out += separators[rng() % sizeof separators];
  };

  int state = idle;
  long left = turns;
  for (; left > wayOut; --left) {
    const unsigned kind = rng() % 20;
    if (kind < 4) {
      // A state's name with one letter in upper case, or with a mark after it: state names are
      // lower-case words, so this can never be one.
      std::string word(stateNames[rng() % count]);
      if (kind < 3) {
        char& letter = word[rng() % word.size()];
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      } else {
        word += ".!?"[rng() % 3];
      }
      say(word);
      continue;
    }
    const bool accepted = kind < 15;
    int to;
    do {
      to = static_cast<int>(rng() % count);
    } while (allowedMoves[state][to] != accepted || (accepted && (to == lose || to == fall)));
    say(stateNames[to]);
    if (accepted) state = to;
  }
  // Staying is always allowed, so the turns to spare go on that; then the shortest way out.
  for (; left > toLose[state]; --left) say(stateNames[state]);
  while (state != lose) {
    int next = 0;
    while (!allowedMoves[state][next] || toLose[next] != toLose[state] - 1) ++next;
    say(stateNames[next]);
    state = next;
  }

  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
