// What the README and the manual show players (the table of moves, the diagram, the sample games,
// the quoted lines and the facts of the table) held to the tests' own copy of the rules
// (game_rules.h), which state_machine_test holds the game to, so that a change to one of them
// without the others fails; each check is also tried on documents made wrong. They also hold the
// manual to man-pages(7)'s order of sections, and its NAME line to the width of whatis.
#include "documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_rules.h"

namespace {

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) {
    const std::size_t begin = field.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    fields.push_back(field.substr(begin, field.find_last_not_of(' ') - begin + 1));
  }
  return fields;
}

// The text with its first `from` made `to`: a document with one slip in it. A text without `from`
// fails the test, so that no slip is tried on a document that does not hold it.
std::string withSlip(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no \"" << from << '"';
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using Table = std::vector<std::vector<std::string>>;

// The first thing wrong with a table of moves, given as its rows of fields, or "" when nothing is:
// first the corner and the seven names, then a row for each state, its name and its seven cells,
// 1 for allowed and 0 for refused.
std::string tableProblem(const Table& rows) {
  if (rows.size() != 1u + rules::stateCount) return std::to_string(rows.size()) + " rows";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].size() != 1u + rules::stateCount)
      return "row " + std::to_string(row) + " has " + std::to_string(rows[row].size()) + " fields";
  }
  for (int to = 0; to < rules::stateCount; ++to) {
    if (rows[0][1 + to] != rules::names[to])
      return "column " + std::to_string(to) + " is " + rows[0][1 + to];
  }
  for (int from = 0; from < rules::stateCount; ++from) {
    const std::vector<std::string>& row = rows[1 + from];
    if (row[0] != rules::names[from]) return "row " + std::to_string(1 + from) + " is " + row[0];
    for (int to = 0; to < rules::stateCount; ++to) {
      if (row[1 + to] != (rules::moves[from][to] ? "1" : "0"))
        return row[0] + " -> " + rules::names[to] + " is " + row[1 + to];
    }
  }
  return "";
}

// The README's table of moves: its rows but for the line under the head.
Table readmeTable() {
  Table rows;
  for (const std::string& line : linesBetween(linesOf(README_PATH), "## The moves", "```mermaid")) {
    if (line.rfind("|", 0) == 0 && line.find("---") == std::string::npos)
      rows.push_back(fieldsOf(line, '|'));
  }
  return rows;
}

TEST(Readme, TableOfMovesIsTheGamesTable) { EXPECT_EQ(tableProblem(readmeTable()), ""); }

// The check of a table finds each slip that a table can have, in tables made wrong from the
// README's.
TEST(TableCheck, FindsEveryKindOfWrongTable) {
  const Table right = readmeTable();
  ASSERT_EQ(tableProblem(right), "");
  for (std::size_t row = 1; row < right.size(); ++row) {
    for (std::size_t column = 1; column < right[row].size(); ++column) {
      Table cell = right;
      cell[row][column] = cell[row][column] == "1" ? "0" : "1";
      EXPECT_NE(tableProblem(cell), "") << "the cell of row " << row << ", column " << column;
    }
  }
  Table lastColumnLeftOut = right;
  for (std::vector<std::string>& row : lastColumnLeftOut) row.pop_back();
  Table columnsSwapped = right;
  for (std::vector<std::string>& row : columnsSwapped) std::swap(row[1], row[7]);
  Table rowsSwapped = right;
  std::swap(rowsSwapped[1], rowsSwapped[2]);
  Table lastRowLeftOut = right;
  lastRowLeftOut.pop_back();
  const std::pair<const char*, Table> wrong[] = {
      {"the last column left out", lastColumnLeftOut},
      {"two columns swapped", columnsSwapped},
      {"two rows swapped", rowsSwapped},
      {"the last row left out", lastRowLeftOut},
  };
  for (const auto& [slip, table] : wrong) EXPECT_NE(tableProblem(table), "") << slip;
}

// The first thing wrong with a diagram of moves, given as its lines, or "" when nothing is: it
// draws each move that changes the state once, the start at idle and the end at lose, and no
// other arrow.
std::string diagramProblem(const std::vector<std::string>& lines) {
  using Edge = std::pair<std::string, std::string>;
  std::set<Edge> expected = {{"[*]", "idle"}, {"lose", "[*]"}};
  for (int from = 0; from < rules::stateCount; ++from) {
    for (int to = 0; to < rules::stateCount; ++to) {
      if (from != to && rules::moves[from][to])
        expected.insert({rules::names[from], rules::names[to]});
    }
  }
  std::set<Edge> drawn;
  for (const std::string& line : lines) {
    const std::size_t arrow = line.find(" --> ");
    if (arrow == std::string::npos) continue;
    const std::vector<std::string> from = fieldsOf(line.substr(0, arrow), ' ');
    const std::vector<std::string> to = fieldsOf(line.substr(arrow + 5), ' ');
    if (from.size() != 1 || to.size() != 1) return "not one state on each side: " + line;
    if (expected.count({from[0], to[0]}) == 0) return "not a move: " + line;
    if (!drawn.insert({from[0], to[0]}).second) return "drawn twice: " + line;
  }
  for (const Edge& edge : expected) {
    if (drawn.count(edge) == 0) return "not drawn: " + edge.first + " --> " + edge.second;
  }
  return "";
}

std::vector<std::string> readmeDiagram() {
  return linesBetween(linesOf(README_PATH), "```mermaid", "```");
}

TEST(Readme, DiagramHasEveryMoveThatChangesTheState) {
  EXPECT_EQ(diagramProblem(readmeDiagram()), "");
}

// The check of a diagram finds each slip that a diagram can have, in diagrams made wrong from the
// README's.
TEST(DiagramCheck, FindsEveryKindOfWrongDiagram) {
  const std::vector<std::string> right = readmeDiagram();
  ASSERT_EQ(diagramProblem(right), "");
  const auto arrow = std::find_if(right.begin(), right.end(), [](const std::string& line) {
    return line.find(" --> ") != std::string::npos && line.find("[*]") == std::string::npos;
  });
  ASSERT_NE(arrow, right.end());
  const auto start = std::find(right.begin(), right.end(), "    [*] --> idle");
  ASSERT_NE(start, right.end());
  std::vector<std::string> arrowLeftOut = right;
  arrowLeftOut.erase(arrowLeftOut.begin() + (arrow - right.begin()));
  std::vector<std::string> startLeftOut = right;
  startLeftOut.erase(startLeftOut.begin() + (start - right.begin()));
  std::vector<std::string> twice = right;
  twice.push_back(*arrow);
  std::vector<std::string> refused = right;
  refused.push_back("    idle --> " + rules::refusedFrom("idle"));
  std::vector<std::string> staying = right;
  staying.push_back("    walk --> walk");
  std::vector<std::string> twoStates = right;
  twoStates.push_back("    walk --> run idle");
  const std::pair<const char*, std::vector<std::string>> wrong[] = {
      {"a move left out", arrowLeftOut}, {"the start left out", startLeftOut},
      {"a move drawn twice", twice},     {"a refused move drawn", refused},
      {"staying drawn", staying},        {"two states after an arrow", twoStates},
  };
  for (const auto& [slip, diagram] : wrong) EXPECT_NE(diagramProblem(diagram), "") << slip;
}

TEST(Manual, TableOfMovesIsTheGamesTable) {
  const std::vector<std::string> section =
      linesBetween(linesOf(MANUAL_PATH), ".SS The moves", ".SH EXIT STATUS");
  Table rows;
  for (const std::string& line : linesBetween(section, ".EX", ".EE"))
    rows.push_back(fieldsOf(line, ' '));
  EXPECT_EQ(tableProblem(rows), "");
}

// A document as the reader reads its prose, as one line of plain text: the README without the
// backticks and stars of its Markdown, the manual with the words of each font macro run on as roff
// sets them, and its other requests as breaks.
std::string plainReadme() {
  std::string text;
  for (const std::string& line : linesOf(README_PATH)) {
    for (char c : line) {
      if (c != '`' && c != '*') text += c;
    }
    text += ' ';
  }
  return text;
}
std::string plainManual() {
  std::string text;
  for (const std::string& line : linesOf(MANUAL_PATH)) {
    if (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0 || line.rfind(".RB ", 0) == 0) {
      for (const std::string& word : fieldsOf(line.substr(line.find(' ')), ' ')) {
        for (char c : word) {
          if (c != '"') text += c;
        }
      }
    } else if (line.rfind(".", 0) == 0) {
      text += " .";
    } else {
      text += line;
    }
    text += ' ';
  }
  return text;
}

// What a document quotes: the README's code spans, between backticks, and the manual's quotations,
// between \(lq and \(rq. A line end within one is a blank, as the reader sees it.
std::vector<std::string> quotationsOf(std::string text, const char* pattern) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::vector<std::string> quotations;
  const std::regex quotation(pattern);
  for (std::sregex_iterator at(text.begin(), text.end(), quotation), end; at != end; ++at)
    quotations.push_back((*at)[1]);
  return quotations;
}
std::vector<std::string> readmeQuotations(const std::string& readme) {
  return quotationsOf(readme, "`([^`]*)`");
}
std::vector<std::string> manualQuotations() {
  return quotationsOf(readFile(MANUAL_PATH), R"re(\.RB \\\(lq "([^"]*)" \\\(rq)re");
}

// The states that a game can reach: from idle, by allowed moves, but never on from lose, where
// the game is over.
std::set<std::string> reachable() {
  std::set<std::string> reached = {rules::names[0]};
  for (bool grown = true; grown;) {
    grown = false;
    for (int from = 0; from < rules::stateCount; ++from) {
      if (reached.count(rules::names[from]) == 0 || rules::names[from] == std::string("lose"))
        continue;
      for (int to = 0; to < rules::stateCount; ++to)
        grown |= rules::moves[from][to] && reached.insert(rules::names[to]).second;
    }
  }
  return reached;
}

const char* const numbers[] = {"no", "one", "two", "three", "four", "five", "six", "seven"};

// The first fact that a document's plain text states wrongly about the table of moves, or "" when
// all are right; a document that no longer states one of them is wrong too, so that a sentence
// reworded is read again.
std::string factsProblem(const std::string& text) {
  std::string problem;
  const auto each = [&](const char* pattern,
                        const std::function<std::string(const std::smatch&)>& check) {
    const std::regex sentence(pattern);
    int found = 0;
    for (std::sregex_iterator at(text.begin(), text.end(), sentence), end; at != end; ++at) {
      ++found;
      const std::string wrong = problem.empty() ? check(*at) : "";
      if (!wrong.empty()) problem = wrong + ": \"" + at->str() + '"';
    }
    if (found == 0 && problem.empty()) problem = std::string("no sentence like ") + pattern;
  };
  const std::set<std::string> reached = reachable();
  each(R"(The shortest game is (\w+) moves?: ([^.]*)\.)", [](const std::smatch& m) {
    const std::vector<std::string> shortest = rules::shortestGame();
    std::vector<std::string> words;
    std::string said = m[2];
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t next = said.find(", then ", at);
      words.push_back(said.substr(at, next == std::string::npos ? next : next - at));
      at = next == std::string::npos ? next : next + 7;
    }
    if (shortest.size() >= std::size(numbers) || m[1] != numbers[shortest.size()])
      return std::string("not the number of moves of the shortest game");
    if (words != shortest) return std::string("not the shortest game");
    return std::string();
  });
  each(R"((\w+) can never be reached)", [&](const std::smatch& m) {
    return reached.count(m[1]) ? std::string("a state that a game reaches") : std::string();
  });
  each(R"([Oo]nly (\w+) and (\w+) itself lead into it)", [&](const std::smatch& m) {
    const int into = rules::index(m[2].str());
    std::set<std::string> from;
    for (int state = 0; state < rules::stateCount; ++state) {
      if (rules::moves[state][into]) from.insert(rules::names[state]);
    }
    return from == std::set<std::string>{m[1], m[2]} ? std::string()
                                                     : std::string("not the moves into it");
  });
  each(R"(Every request for (\w+) is refused)", [&](const std::smatch& m) {
    const int to = rules::index(m[1].str());
    for (const std::string& state : reached) {
      if (state != "lose" && rules::moves[rules::index(state)][to])
        return std::string("a move that a game can make");
    }
    return std::string();
  });
  each(R"(From (\w+), the only way on is (\w+))", [](const std::smatch& m) {
    const int from = rules::index(m[1].str());
    for (int to = 0; to < rules::stateCount; ++to) {
      if (to != from && rules::moves[from][to] != (rules::names[to] == m[2]))
        return std::string("not the moves from it");
    }
    return std::string();
  });
  return problem;
}

TEST(Readme, FactsAboutTheMovesAreTheRules) { EXPECT_EQ(factsProblem(plainReadme()), ""); }
TEST(Manual, FactsAboutTheMovesAreTheRules) { EXPECT_EQ(factsProblem(plainManual()), ""); }

// The check of the facts fails each one stated wrongly, in texts made wrong from the README's.
TEST(FactsCheck, FindsEveryFactStatedWrongly) {
  const std::string right = plainReadme();
  ASSERT_EQ(factsProblem(right), "");
  const std::pair<std::string, std::string> slips[] = {
      {"is two moves", "is three moves"},
      {"moves: walk, then lose.", "moves: walk, then fight, then lose."},
      {"getup can never be reached", "fall can never be reached"},
      {"Only lose and getup itself", "Only walk and getup itself"},
      {"Every request for getup", "Every request for fight"},
      {"the only way on is lose", "the only way on is idle"},
      {"The shortest game is", "A short game is"},
  };
  for (const auto& [from, to] : slips) EXPECT_NE(factsProblem(withSlip(right, from, to)), "") << to;
}

// The first quotation of what the game writes to standard error that it does not write, or ""
// when there is none: its usage line, and failure lines, each with what failed and the C library's
// text of a cause. Quoting neither is wrong too.
std::string quotationProblem(const std::vector<std::string>& quotations) {
  int usages = 0;
  int failureLines = 0;
  for (const std::string& quotation : quotations) {
    if (quotation.rfind("usage:", 0) == 0) {
      ++usages;
      if (quotation + "\n" != rules::usage) return "not the usage line: " + quotation;
    } else if (quotation.rfind("stategame:", 0) == 0) {
      ++failureLines;
      const auto failure =
          std::find_if(std::begin(rules::failures), std::end(rules::failures),
                       [&](const std::string& start) { return quotation.rfind(start, 0) == 0; });
      if (failure == std::end(rules::failures))
        return "not a failure that the game names: " + quotation;
      bool aCause = false;
      for (int error = 1; error < 256; ++error)
        aCause |= quotation.substr(failure->size()) == std::strerror(error);
      if (!aCause) return "not the text of a cause: " + quotation;
    }
  }
  if (usages == 0 || failureLines == 0) return "no usage line or no failure line";
  return "";
}

TEST(Readme, QuotesWhatTheGameWritesToStandardError) {
  EXPECT_EQ(quotationProblem(readmeQuotations(readFile(README_PATH))), "");
}
TEST(Manual, QuotesWhatTheGameWritesToStandardError) {
  EXPECT_EQ(quotationProblem(manualQuotations()), "");
}

TEST(QuotationCheck, FindsEveryWrongQuotation) {
  const std::string right = readFile(README_PATH);
  ASSERT_EQ(quotationProblem(readmeQuotations(right)), "");
  const std::pair<std::string, std::string> slips[] = {
      {"`usage: stategame`", "`usage: stategame [moves]`"},
      {"`stategame: cannot read standard input: Is a", "`stategame: cannot read input: Is a"},
      {"standard input: Is a\ndirectory`", "standard input: Is a\nfolder`"},
      {"`stategame: cannot look up the word: Cannot allocate memory`",
       "`stategame: cannot look up the word: Out of memory`"},
  };
  for (const auto& [from, to] : slips)
    EXPECT_NE(quotationProblem(readmeQuotations(withSlip(right, from, to))), "") << to;
}

// Where a sample game, as a terminal shows it, parts from the game that the rules play with the
// words typed in it (each after a prompt, echoed with its line end), or "" where it does not.
std::string sampleProblem(const std::string& shown) {
  const std::string prompt = rules::prompt.substr(1);
  std::vector<std::string> words;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prompt, 0) == 0 && line.size() > prompt.size())
      words.push_back(line.substr(prompt.size()));
  }
  std::string played;
  std::size_t typed = 0;
  for (const std::string& message : rules::play(words).messages) {
    played += message;
    if (message == rules::prompt && typed < words.size()) played += words[typed++] + "\n";
  }
  std::size_t at = 0;
  while (at < shown.size() && at < played.size() && shown[at] == played[at]) ++at;
  if (at == shown.size() && at == played.size()) return "";
  return "they part at byte " + std::to_string(at) + ": \"" + shown.substr(at, 40) +
         "\" where the rules play \"" + played.substr(at, 40) + '"';
}

std::string readmeSample() {
  return textOf(linesBetween(linesBetween(linesOf(README_PATH), "## A short game", "## The moves"),
                             "```text", "```"));
}

TEST(Readme, SampleGameIsWhatTheRulesPlay) { EXPECT_EQ(sampleProblem(readmeSample()), ""); }
TEST(Manual, ExampleIsWhatTheRulesPlay) {
  EXPECT_EQ(sampleProblem(textOf(
                linesBetween(linesBetween(linesOf(MANUAL_PATH), ".SH EXAMPLES"), ".EX", ".EE"))),
            "");
}

TEST(SampleCheck, FindsEveryWrongTurn) {
  const std::string right = readmeSample();
  ASSERT_EQ(sampleProblem(right), "");
  const std::pair<std::string, std::string> slips[] = {
      {"Sorry Run does not seem", "Sorry, Run does not seem"},
      {"You are in the run state....\n\nWhat state would you like to go to? idle\n",
       "You are in the run state....\n\nWhat state would you like to go to? idle\n"
       "Sorry, you cannot transition from run to idle... please try again\n"},
      {"\nWhat state would you like to go to? walk\nYou are in the walk state....\n",
       "\nWhat state would you like to go to? walk\n"},
      {"Game Over... goodbye\n", "Game Over... goodbye"},
  };
  for (const auto& [from, to] : slips)
    EXPECT_NE(sampleProblem(withSlip(right, from, to)), "") << to;
}

// The sections a page has, in the order of the list in man-pages(7), as man-pages 6.03 (Debian
// 12's) gives it.
TEST(Manual, SectionsAreInTheOrderOfManPages) {
  const std::vector<std::string> order = {
      "NAME",        "LIBRARY",        "SYNOPSIS",  "CONFIGURATION", "DESCRIPTION", "OPTIONS",
      "EXIT STATUS", "RETURN VALUE",   "ERRORS",    "ENVIRONMENT",   "FILES",       "VERSIONS",
      "ATTRIBUTES",  "STANDARDS",      "NOTES",     "CAVEATS",       "BUGS",        "EXAMPLES",
      "AUTHORS",     "REPORTING BUGS", "COPYRIGHT", "SEE ALSO"};
  std::size_t last = 0;
  for (const std::string& line : linesOf(MANUAL_PATH)) {
    if (line.rfind(".SH ", 0) != 0) continue;
    const std::string section = line.substr(4);
    std::size_t at = 0;
    while (at < order.size() && order[at] != section) ++at;
    ASSERT_LT(at, order.size()) << "not a section of man-pages(7): " << section;
    EXPECT_GE(at, last) << section << " comes after " << order[last];
    last = at;
  }
}

// whatis and man -k show the NAME line as "stategame (6)", padded to 20 columns, " - " and the
// description, and at a terminal they cut it at the terminal's width: the entry fits a terminal of
// 80 columns, the usual width.
TEST(Manual, WhatisEntryFitsEightyColumns) {
  const std::vector<std::string> name =
      linesBetween(linesOf(MANUAL_PATH), ".SH NAME", ".SH SYNOPSIS");
  ASSERT_EQ(name.size(), 1u);
  const std::string separator = "stategame \\- ";
  ASSERT_EQ(name[0].rfind(separator, 0), 0u) << name[0];
  const std::string entry =
      "stategame (6)" + std::string(20 - 13, ' ') + " - " + name[0].substr(separator.size());
  EXPECT_LE(entry.size(), 80u) << entry;
}

}  // namespace
