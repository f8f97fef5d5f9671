// The README and the manual show the table of moves to players; these tests hold them to the
// tests' own copy of the rules (game_rules.h), which state_machine_test holds the game to, so that
// a change to one of them without the others fails. They also hold the manual to man-pages(7)'s
// order and width, and the Debian package's copyright file to LICENSE and its changelog to the
// project's version.
#include "documents.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A table as its rows of fields: first the corner and the seven names, then a row for each state,
// its name and its seven cells, 1 for allowed and 0 for refused.
void expectTheTableOfMoves(const std::vector<std::vector<std::string>>& rows) {
  ASSERT_EQ(rows.size(), 1u + rules::stateCount);
  ASSERT_EQ(rows[0].size(), 1u + rules::stateCount);
  for (int to = 0; to < rules::stateCount; ++to)
    EXPECT_EQ(rows[0][1 + to], rules::names[to]) << "column " << to;
  for (int from = 0; from < rules::stateCount; ++from) {
    const std::vector<std::string>& row = rows[1 + from];
    ASSERT_EQ(row.size(), 1u + rules::stateCount) << "row " << from;
    EXPECT_EQ(row[0], rules::names[from]) << "row " << from;
    for (int to = 0; to < rules::stateCount; ++to) {
      EXPECT_EQ(row[1 + to], rules::moves[from][to] ? "1" : "0")
          << rules::names[from] << " -> " << rules::names[to];
    }
  }
}

TEST(Readme, TableOfMovesIsTheGamesTable) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : linesBetween(linesOf(README_PATH), "## The moves", "```mermaid")) {
    if (line.rfind("|", 0) == 0 && line.find("---") == std::string::npos)
      rows.push_back(fieldsOf(line, '|'));
  }
  ASSERT_NO_FATAL_FAILURE(expectTheTableOfMoves(rows));
}

TEST(Readme, DiagramHasEveryMoveThatChangesTheState) {
  using Edge = std::pair<std::string, std::string>;
  std::set<Edge> expected = {{"[*]", "idle"}, {"lose", "[*]"}};
  for (int from = 0; from < rules::stateCount; ++from) {
    for (int to = 0; to < rules::stateCount; ++to) {
      if (from != to && rules::moves[from][to])
        expected.insert({rules::names[from], rules::names[to]});
    }
  }
  std::set<Edge> drawn;
  for (const std::string& line : linesBetween(linesOf(README_PATH), "```mermaid", "```")) {
    const std::size_t arrow = line.find(" --> ");
    if (arrow == std::string::npos) continue;
    const std::vector<std::string> from = fieldsOf(line.substr(0, arrow), ' ');
    const std::vector<std::string> to = fieldsOf(line.substr(arrow + 5), ' ');
    ASSERT_EQ(from.size(), 1u) << line;
    ASSERT_EQ(to.size(), 1u) << line;
    EXPECT_TRUE(drawn.insert({from[0], to[0]}).second) << "drawn twice: " << line;
  }
  for (const Edge& edge : expected)
    EXPECT_EQ(drawn.count(edge), 1u) << "not drawn: " << edge.first << " --> " << edge.second;
  for (const Edge& edge : drawn)
    EXPECT_EQ(expected.count(edge), 1u) << "not a move: " << edge.first << " --> " << edge.second;
}

TEST(Manual, TableOfMovesIsTheGamesTable) {
  const std::vector<std::string> section =
      linesBetween(linesOf(MANUAL_PATH), ".SS The moves", ".SH EXIT STATUS");
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : linesBetween(section, ".EX", ".EE"))
    rows.push_back(fieldsOf(line, ' '));
  ASSERT_NO_FATAL_FAILURE(expectTheTableOfMoves(rows));
}

// The package's copyright file says the licence again, in Debian's form: each line indented by a
// blank, and an empty line as " .".
TEST(DebianCopyright, HasTheTermsOfTheLicense) {
  std::vector<std::string> terms;
  bool started = false;
  for (const std::string& line : linesOf(LICENSE_PATH)) {
    started = started || line.rfind("Permission", 0) == 0;
    if (started) terms.push_back(line.empty() ? " ." : " " + line);
  }
  ASSERT_FALSE(terms.empty());
  const std::vector<std::string> copyright = linesOf(COPYRIGHT_PATH);
  EXPECT_EQ(linesBetween(copyright, "License: Expat"), terms);

  std::string holder;
  for (const std::string& line : linesOf(LICENSE_PATH)) {
    if (line.rfind("Copyright (c) ", 0) == 0) holder = line.substr(14);
  }
  EXPECT_NE(std::find(copyright.begin(), copyright.end(), "Copyright: " + holder), copyright.end())
      << "no \"Copyright: " << holder << '"';
}

// The package's version is the program's own with a Debian revision after its last hyphen, and
// an epoch, if any, before a colon: 1:1.0-2 packages 1.0.
TEST(DebianChangelog, TopEntryPackagesTheProjectsVersion) {
  const std::vector<std::string> changelog = linesOf(CHANGELOG_PATH);
  ASSERT_FALSE(changelog.empty());
  const std::string& top = changelog[0];
  const std::string start = "stategame (";
  ASSERT_EQ(top.rfind(start, 0), 0u) << top;
  const std::size_t end = top.find(')');
  ASSERT_NE(end, std::string::npos) << top;
  std::string version = top.substr(start.size(), end - start.size());
  const std::size_t revision = version.rfind('-');
  ASSERT_NE(revision, std::string::npos) << "no Debian revision in " << version;
  version.erase(revision);
  version.erase(0, version.find(':') + 1);
  EXPECT_EQ(version, PROJECT_VERSION) << top;
}

// man-pages(7): the sections a page has come in this order.
TEST(Manual, SectionsAreInTheOrderOfManPages) {
  const std::vector<std::string> order = {
      "NAME",         "SYNOPSIS",       "CONFIGURATION", "DESCRIPTION", "OPTIONS",  "EXIT STATUS",
      "RETURN VALUE", "ERRORS",         "ENVIRONMENT",   "FILES",       "VERSIONS", "ATTRIBUTES",
      "STANDARDS",    "HISTORY",        "NOTES",         "CAVEATS",     "BUGS",     "EXAMPLES",
      "AUTHORS",      "REPORTING BUGS", "COPYRIGHT",     "SEE ALSO"};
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
// description; past 80 columns they cut it.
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
