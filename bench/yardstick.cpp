// The floor under the game: reads the same input and makes exactly the write calls that the game
// makes, with the same bytes, through bare read and write calls and as little else as it can. The
// benchmark measures the game against it.
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "state_machine.h"

namespace {

char input[1 << 16];
const char* at = input;
const char* end = input;

bool refill() {
  const ssize_t n = read(0, input, sizeof input);
  if (n <= 0) return false;
  at = input;
  end = input + n;
  return true;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the next white-space separated word into `word`; false at the end of input.
bool readWord(std::string& word) {
  word.clear();
  for (;;) {
    while (at != end && isSpace(*at)) ++at;
    if (at != end) break;
    if (!refill()) return false;
  }
  for (;;) {
    const char* start = at;
    while (at != end && !isSpace(*at)) ++at;
    word.append(start, static_cast<std::size_t>(at - start));
    if (at != end || !refill()) return true;
  }
}

// One write call a flush point of the game, retried only if the kernel takes part of it.
bool send(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(1, text.data(), text.size());
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  std::string stateLines[count];
  std::string_view names[count];
  for (int i = 0; i < count; ++i) {
    names[i] = stateNames[i];
    stateLines[i] = std::string("You are in the ").append(names[i]).append(" state....\n");
  }
  constexpr std::string_view prompt = "\nWhat state would you like to go to? ";
  std::string word;
  std::string line;

  int current = 0;
  while (names[current] != "lose") {
    if (!send(stateLines[current]) || !send(prompt)) return 1;
    if (!readWord(word)) {
      send("\n");
      return 1;
    }
    int requested = -1;
    for (int i = 0; i < count; ++i) {
      if (names[i] == word) requested = i;
    }
    if (requested == -1) {
      line.assign("Sorry ").append(word).append(
          " does not seem to be a valid state... please try again.\n");
    } else if (!allowedMoves[current][requested]) {
      line.assign("Sorry, you cannot transition from ")
          .append(names[current])
          .append(" to ")
          .append(word)
          .append("... please try again\n");
    } else {
      current = requested;
      continue;
    }
    if (!send(line)) return 1;
  }
  return send("Game Over... goodbye\n") ? 0 : 1;
}
