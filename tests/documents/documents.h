// The project's files as the tests read them: a file whole or as its lines, and the lines between
// two marker lines, so that a test can take a table or an example out of the README or the manual.
#ifndef STATEGAME_TESTS_DOCUMENTS_DOCUMENTS_H_
#define STATEGAME_TESTS_DOCUMENTS_DOCUMENTS_H_

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// What the file at `path` holds; a file that cannot be read fails the test.
inline std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The file's lines, without their line ends.
inline std::vector<std::string> linesOf(const std::string& path) {
  std::istringstream text(readFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The lines after the first one equal to `start` and before the next one equal to `end` (to the
// last line when `end` is empty). No line `start`, or no `end` after it, fails the test.
inline std::vector<std::string> linesBetween(const std::vector<std::string>& lines,
                                             const std::string& start,
                                             const std::string& end = "") {
  std::vector<std::string> between;
  bool inside = false;
  for (const std::string& line : lines) {
    if (inside && !end.empty() && line == end) return between;
    if (inside) between.push_back(line);
    if (line == start) inside = true;
  }
  if (inside && end.empty()) return between;
  ADD_FAILURE() << "no \"" << start << "\" ... \"" << end << "\"";
  return {};
}

// The lines as text again, each with its line end.
inline std::string textOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

#endif  // STATEGAME_TESTS_DOCUMENTS_DOCUMENTS_H_
