// The floor under the game: reads the same input and makes exactly the write calls that the game
// makes, with the same bytes, through bare read and write calls and nothing else. The benchmark
// measures the game against it.
#include <unistd.h>

#include <cstring>
#include <string>

#include "state_machine.h"

namespace {

char input[1 << 16];
std::size_t inputSize = 0;
std::size_t inputAt = 0;

// The next byte of input, or -1 at its end.
int next() {
  if (inputAt == inputSize) {
    const ssize_t n = read(0, input, sizeof input);
    if (n <= 0) return -1;
    inputSize = static_cast<std::size_t>(n);
    inputAt = 0;
  }
  return static_cast<unsigned char>(input[inputAt++]);
}

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text is assembled in one buffer and written with a single call, as the game's flush does.
std::string line;

bool send() {
  const char* at = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = write(1, at, left);
    if (n <= 0) return false;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  line.clear();
  return true;
}

}  // namespace

int main() {
  int current = 0;
  std::string word;
  while (std::strcmp(stateNames[current], "lose") != 0) {
    line.append("You are in the ").append(stateNames[current]).append(" state....\n");
    if (!send()) return 1;
    line.append("\nWhat state would you like to go to? ");
    if (!send()) return 1;

    word.clear();
    int c = next();
    while (c != -1 && isSpace(c)) c = next();
    while (c != -1 && !isSpace(c)) {
      word += static_cast<char>(c);
      c = next();
    }
    if (word.empty()) {
      line.append("\n");
      send();
      return 1;
    }

    int requested = -1;
    for (int i = 0; i < count; ++i) {
      if (word == stateNames[i]) requested = i;
    }
    if (requested == -1) {
      line.append("Sorry ").append(word).append(
          " does not seem to be a valid state... please try again.\n");
    } else if (!allowedMoves[current][requested]) {
      line.append("Sorry, you cannot transition from ")
          .append(stateNames[current])
          .append(" to ")
          .append(word)
          .append("... please try again\n");
    } else {
      current = requested;
      continue;
    }
    if (!send()) return 1;
  }
  line.append("Game Over... goodbye\n");
  return send() ? 0 : 1;
}
