// What the README and the manual show players (the table of moves, the diagram, the sample games,
// what they quote of the game and their notes about the table) held to the tests' own copy of the
// rules (game_rules.h), which state_machine_test holds the game to, so that a change to one of them
// without the others fails; each check is also tried on documents made wrong. The manual is made
// from the README, and its checks hold what the making kept. They also hold the
// manual to man-pages(7)'s order of sections, and its NAME line to the width of whatis.
#include "documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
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
  for (const std::string& line :
       linesBetween(linesOf(README_PATH), "## The moves", "### The moves as a diagram")) {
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

// The manual sets the table in columns, two blanks or more apart.
TEST(Manual, TableOfMovesIsTheGamesTable) {
  const std::vector<std::string> section =
      linesBetween(linesOf(MANUAL_PATH), ".SS The moves", ".SS What scripts can rely on");
  Table rows;
  for (std::string line : linesBetween(section, ".EX", ".EE")) {
    for (std::size_t at; (at = line.find("  ")) != std::string::npos;) line.replace(at, 2, "|");
    rows.push_back(fieldsOf(line, '|'));
  }
  EXPECT_EQ(tableProblem(rows), "");
}

// What a document quotes in its prose: the spans it sets apart as code (the README's between
// backticks, the manual's in bold), and its quotations (the README's between double quotes, the
// manual's between \(lq and \(rq). The README's fenced blocks are examples, not prose. A line end
// within one is a blank, as the reader sees it.
struct Quoted {
  std::vector<std::string> spans;
  std::vector<std::string> quotations;
};
std::vector<std::string> between(const std::string& text, const std::string& open,
                                 const std::string& close) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const std::size_t end = text.find(close, at + open.size());
    if (end == std::string::npos) break;
    std::string quoted = text.substr(at + open.size(), end - at - open.size());
    std::replace(quoted.begin(), quoted.end(), '\n', ' ');
    found.push_back(quoted);
    at = end + close.size();
  }
  return found;
}
Quoted readmeQuoted(const std::string& readme) {
  std::string prose;
  bool fenced = false;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (!fenced && line.rfind("```", 0) != 0) prose += line + "\n";
  }
  Quoted quoted{between(prose, "`", "`"), {}};
  std::string outsideSpans;
  for (std::size_t at = 0, span = 0; at != std::string::npos; span ^= 1) {
    const std::size_t next = prose.find('`', at);
    if (span == 0) outsideSpans += prose.substr(at, next == std::string::npos ? next : next - at);
    at = next == std::string::npos ? next : next + 1;
  }
  quoted.quotations = between(outsideSpans, "\"", "\"");
  return quoted;
}
Quoted manualQuoted() {
  std::string manual = readFile(MANUAL_PATH);
  for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
  return {between(manual, "\\fB", "\\fR"), between(manual, "\\(lq", "\\(rq")};
}

// The first thing that a document quotes of what the game writes and the game does not write, or
// "" when there is none. A span that starts as the usage line or a failure line does is the usage
// line, or a failure that the game names with the C library's text of a cause; a quotation is one
// of the game's messages, less the line ends and blanks around it. Quoting neither line is wrong
// too.
std::string quotationProblem(const Quoted& quoted) {
  int usages = 0;
  int failureLines = 0;
  for (const std::string& span : quoted.spans) {
    if (span.rfind("usage:", 0) == 0) {
      ++usages;
      if (span + "\n" != rules::usage) return "not the usage line: " + span;
    } else if (span.rfind("stategame:", 0) == 0) {
      ++failureLines;
      const auto failure =
          std::find_if(std::begin(rules::failures), std::end(rules::failures),
                       [&](const std::string& start) { return span.rfind(start, 0) == 0; });
      if (failure == std::end(rules::failures)) return "not a failure that the game names: " + span;
      bool aCause = false;
      for (int error = 1; error < 256; ++error)
        aCause |= span.substr(failure->size()) == std::strerror(error);
      if (!aCause) return "not the text of a cause: " + span;
    }
  }
  const auto trimmed = [](const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \n");
    return begin == std::string::npos
               ? ""
               : text.substr(begin, text.find_last_not_of(" \n") - begin + 1);
  };
  std::set<std::string> messages = {trimmed(rules::prompt), trimmed(rules::goodbye)};
  for (const char* from : rules::names) {
    messages.insert(trimmed(rules::stateLine(from)));
    for (const char* to : rules::names) messages.insert(trimmed(rules::moveRefused(from, to)));
  }
  const std::string word = "\x01";
  const std::string noSuchState = trimmed(rules::noSuchState(word));
  const std::string before = noSuchState.substr(0, noSuchState.find(word));
  const std::string after = noSuchState.substr(noSuchState.find(word) + word.size());
  for (const std::string& quotation : quoted.quotations) {
    const bool refusedWord =
        quotation.size() > before.size() + after.size() && quotation.rfind(before, 0) == 0 &&
        quotation.compare(quotation.size() - after.size(), after.size(), after) == 0;
    if (messages.count(quotation) == 0 && !refusedWord)
      return "not a message of the game: " + quotation;
  }
  if (usages == 0 || failureLines == 0) return "no usage line or no failure line";
  return "";
}

TEST(Readme, QuotesWhatTheGameWrites) {
  EXPECT_EQ(quotationProblem(readmeQuoted(readFile(README_PATH))), "");
}
TEST(Manual, QuotesWhatTheGameWrites) { EXPECT_EQ(quotationProblem(manualQuoted()), ""); }

TEST(QuotationCheck, FindsEveryWrongQuotation) {
  const std::string right = readFile(README_PATH);
  ASSERT_EQ(quotationProblem(readmeQuoted(right)), "");
  const std::pair<std::string, std::string> slips[] = {
      {"`usage: stategame`", "`usage: stategame [moves]`"},
      {"`stategame: cannot read standard input: Is a", "`stategame: cannot read input: Is a"},
      {"standard input: Is a\ndirectory`", "standard input: Is a\nfolder`"},
      {"`stategame: cannot look up the word: Cannot\nallocate memory`",
       "`stategame: cannot look up the word: Out of memory`"},
      {"\"Game Over... goodbye\"", "\"Game over... goodbye\""},
      {"\"Game Over... goodbye\"", "\"Game Over... goodbye\" or \"Bye\""},
  };
  for (const auto& [from, to] : slips)
    EXPECT_NE(quotationProblem(readmeQuoted(withSlip(right, from, to))), "") << to;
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

// A note about the moves as the tests read it: its words, and the states that it names in code,
// in their order.
struct Note {
  std::string text;
  std::vector<std::string> states;
};

// The README's notes, the items of its list under "### Good to know".
std::vector<Note> readmeNotes(const std::vector<std::string>& lines) {
  std::vector<Note> notes;
  for (const std::string& line : linesBetween(lines, "### Good to know", "## Exit status")) {
    if (line.rfind("- ", 0) == 0) notes.push_back({});
    if (!notes.empty() && !line.empty()) notes.back().text += line + "\n";
  }
  for (Note& note : notes) {
    for (const std::string& span : between(note.text, "`", "`")) {
      if (rules::find(span) != -1) note.states.push_back(span);
    }
  }
  return notes;
}

// The manual's, the items of its NOTES.
std::vector<Note> manualNotes() {
  std::vector<Note> notes;
  for (const std::string& line : linesBetween(linesOf(MANUAL_PATH), ".SH NOTES", ".SH EXAMPLES")) {
    if (line.rfind(".IP", 0) == 0)
      notes.push_back({});
    else if (!notes.empty())
      notes.back().text += line + "\n";
  }
  for (Note& note : notes) {
    for (const std::string& span : between(note.text, "\\fB", "\\fR")) {
      if (rules::find(span) != -1) note.states.push_back(span);
    }
  }
  return notes;
}

const char* const numbers[] = {"no", "one", "two", "three", "four", "five", "six", "seven"};

// The first note that states something of the table that the table does not say, or "" when none
// does. A note is read whole, whatever its grammar: what kind of fact it states, by its key words,
// and which states it names, all of them. A note of no kind that is read here is wrong too: give
// its kind a check here, or say it without the notes.
//   - "never" ... "reach": the first state named cannot be reached, and the others named are
//     exactly the states that lead into it.
//   - "only way": the states named after the first are exactly where it leads, staying aside.
//   - "shortest": the states named are the moves of the shortest game, and the number it gives is
//     how many there are.
std::string notesProblem(const std::vector<Note>& notes) {
  if (notes.empty()) return "no notes";
  const std::set<std::string> reached = reachable();
  for (const Note& note : notes) {
    std::string text = note.text;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto says = [&](const char* words) { return text.find(words) != std::string::npos; };
    const std::string problem = [&]() -> std::string {
      if (note.states.empty()) return "it names no state";
      const std::string& first = note.states[0];
      const std::set<std::string> named(note.states.begin(), note.states.end());
      const int state = rules::index(first);
      if (says("never") && says("reach")) {
        if (reached.count(first)) return first + " is reached";
        std::set<std::string> into = {first};
        for (int from = 0; from < rules::stateCount; ++from) {
          if (rules::moves[from][state]) into.insert(rules::names[from]);
        }
        return named == into ? "" : "not the states that lead into " + first;
      }
      if (says("only way")) {
        std::set<std::string> onto = {first};
        for (int to = 0; to < rules::stateCount; ++to) {
          if (rules::moves[state][to]) onto.insert(rules::names[to]);
        }
        return named == onto ? "" : "not where " + first + " leads";
      }
      if (says("shortest")) {
        const std::vector<std::string> shortest = rules::shortestGame();
        if (note.states != shortest) return "not the shortest game";
        const std::regex count(std::string("\\b") + numbers[shortest.size()] + "\\b");
        return std::regex_search(text, count) ? "" : "not the number of its moves";
      }
      return "a note of no kind that the tests read";
    }();
    if (!problem.empty()) return problem + ": \"" + note.text + '"';
  }
  return "";
}

TEST(Readme, NotesAboutTheMovesAreTheRules) {
  EXPECT_EQ(notesProblem(readmeNotes(linesOf(README_PATH))), "");
}
TEST(Manual, NotesAboutTheMovesAreTheRules) { EXPECT_EQ(notesProblem(manualNotes()), ""); }

// The check of the notes fails each fact stated wrongly, in notes made wrong from the README's,
// and passes them reworded.
TEST(NotesCheck, FindsEveryFactStatedWronglyHoweverWorded) {
  const std::string right = readFile(README_PATH);
  const auto notesOf = [](const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return readmeNotes(lines);
  };
  ASSERT_EQ(notesProblem(notesOf(right)), "");
  const std::pair<std::string, std::string> slips[] = {
      {"two moves:", "three moves:"},
      {"`walk`, then `lose`.", "`walk`, then `fight`, then `lose`."},
      {"`getup` can never be reached", "`fall` can never be reached"},
      {"Only `lose` and `getup` itself", "Only `walk` and `getup` itself"},
      {"the only way on is `lose`", "the only way on is `idle`"},
      {"The shortest game is", "A short game is"},
      {"- **`getup` can", "- `fight` is allowed from `walk`.\n- **`getup` can"},
  };
  for (const auto& [from, to] : slips)
    EXPECT_NE(notesProblem(notesOf(withSlip(right, from, to))), "") << to;
  const std::pair<std::string, std::string> rewordings[] = {
      {"can never be reached.** Only `lose` and `getup` itself lead into it",
       "is never reached.** Nothing leads there but `lose` and `getup`"},
      {"From `fall`, the only way on is `lose`.", "The only way on from `fall` is `lose`."},
      {"The shortest game is two moves:** `walk`, then `lose`.",
       "The shortest game:** two moves, `walk` and `lose`."},
  };
  for (const auto& [from, to] : rewordings)
    EXPECT_EQ(notesProblem(notesOf(withSlip(right, from, to))), "") << to;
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
