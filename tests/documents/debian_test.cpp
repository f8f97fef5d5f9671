// The Debian package's own documents held to the program's: its copyright file to LICENSE, its
// changelog to the project's version, each check also tried on files made wrong. Built only where
// debian/ is, which a release tarball leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "documents.h"

namespace {

// A machine-readable copyright file (DEP-5) as its paragraphs, each field's value as its lines:
// the first line's text after the colon, then each continuation line less its leading blank, with
// " ." standing for an empty line.
using Paragraph = std::map<std::string, std::vector<std::string>>;
std::vector<Paragraph> paragraphsOf(const std::vector<std::string>& lines) {
  std::vector<Paragraph> paragraphs(1);
  std::vector<std::string>* value = nullptr;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
      value = nullptr;
    } else if (line[0] == ' ' || line[0] == '\t') {
      if (value) value->push_back(line == " ." ? "" : line.substr(1));
    } else {
      const std::size_t colon = line.find(':');
      const std::size_t text = line.find_first_not_of(' ', colon + 1);
      value = &paragraphs.back()[line.substr(0, colon)];
      value->push_back(text == std::string::npos ? "" : line.substr(text));
    }
  }
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// What is wrong with a copyright file for a program under LICENSE, or "" when nothing is: every
// file is under the Expat licence, whose terms stand once, in a Files paragraph or a License
// paragraph of their own, as LICENSE has them; and the paragraph for all files names LICENSE's
// holder.
std::string copyrightProblem(const std::vector<std::string>& copyright,
                             const std::vector<std::string>& license) {
  std::vector<std::string> terms;
  std::string holder;
  for (const std::string& line : license) {
    if (line.rfind("Copyright (c) ", 0) == 0) holder = line.substr(14);
    if (!terms.empty() || line.rfind("Permission", 0) == 0) terms.push_back(line);
  }
  if (terms.empty() || holder.empty()) return "LICENSE has no terms or no holder";
  int termsFound = 0;
  bool holderFound = false;
  for (const Paragraph& paragraph : paragraphsOf(copyright)) {
    const auto field = paragraph.find("License");
    if (field == paragraph.end()) continue;
    const std::vector<std::string>& value = field->second;
    if (value[0] != "Expat") return "a paragraph is under " + value[0] + ", not Expat";
    if (value.size() > 1) {
      if (std::vector<std::string>(value.begin() + 1, value.end()) != terms)
        return "the terms of the Expat licence are not LICENSE's";
      ++termsFound;
    }
    const auto files = paragraph.find("Files");
    const auto copyrights = paragraph.find("Copyright");
    if (files != paragraph.end() && files->second == std::vector<std::string>{"*"} &&
        copyrights != paragraph.end()) {
      holderFound = std::count(copyrights->second.begin(), copyrights->second.end(), holder) > 0;
    }
  }
  if (termsFound != 1)
    return "the terms of the Expat licence stand " + std::to_string(termsFound) + " times";
  if (!holderFound) return "the paragraph for all files does not name " + holder;
  return "";
}

TEST(DebianCopyright, HasTheTermsOfTheLicense) {
  EXPECT_EQ(copyrightProblem(linesOf(COPYRIGHT_PATH), linesOf(LICENSE_PATH)), "");
}

// The check takes the layouts that Debian's packagers write, and fails a file that lacks the
// terms, states them twice or otherwise, puts a file under another licence, or names another
// holder.
TEST(DebianCopyright, CheckTakesDebiansLayoutsAndNothingLess) {
  const std::vector<std::string> license = linesOf(LICENSE_PATH);
  std::vector<std::string> terms;
  for (const std::string& line : license) {
    if (!terms.empty() || line.rfind("Permission", 0) == 0)
      terms.push_back(line.empty() ? " ." : " " + line);
  }
  ASSERT_FALSE(terms.empty());
  const std::vector<std::string> header = {
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", ""};
  const auto file = [&](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> lines = header;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
  };
  const std::vector<std::string> all = {"Files: *", "Copyright: 2026 The stategame authors"};
  const std::vector<std::string> packaging = {
      "", "Files: debian/*", "Copyright: 2027 A. Sponsor <sponsor@example.org>", "License: Expat"};
  std::vector<std::string> standalone = {"", "License: Expat"};
  standalone.insert(standalone.end(), terms.begin(), terms.end());
  std::vector<std::string> changedTerms = standalone;
  changedTerms.back() += " Or not.";
  const struct {
    const char* layout;
    std::vector<std::string> copyright;
    bool right;
  } cases[] = {
      {"the terms in the Files paragraph", file({all, {"License: Expat"}, terms}), true},
      {"a sponsor's: short names, debian/*, the terms apart",
       file({all, {"License: Expat"}, packaging, standalone}), true},
      {"no terms", file({all, {"License: Expat"}}), false},
      {"the terms twice", file({all, {"License: Expat"}, terms, standalone}), false},
      {"terms changed", file({all, {"License: Expat"}, changedTerms}), false},
      {"another licence", file({all, {"License: GPL-2+"}, standalone}), false},
      {"another holder",
       file({{"Files: *", "Copyright: 2026 Somebody else", "License: Expat"}, standalone}), false},
  };
  for (const auto& test : cases) {
    const std::string problem = copyrightProblem(test.copyright, license);
    EXPECT_EQ(problem.empty(), test.right) << test.layout << ": " << problem;
  }
}

// Whether a Debian version packages the program's version: less its epoch (before a colon) and
// its Debian revision (after the last hyphen), it is that version, or that version with a
// repack's or snapshot's suffix after a + (1.0+ds, 1.0+git20270115.abc1234) or a pre-release's
// after a ~.
bool packages(std::string debianVersion, const std::string& version) {
  const std::size_t revision = debianVersion.rfind('-');
  if (revision == std::string::npos) return false;
  debianVersion.erase(revision);
  debianVersion.erase(0, debianVersion.find(':') + 1);
  if (debianVersion.rfind(version, 0) != 0) return false;
  return debianVersion.size() == version.size() || debianVersion[version.size()] == '+' ||
         debianVersion[version.size()] == '~';
}

TEST(DebianChangelog, TopEntryPackagesTheProjectsVersion) {
  const std::vector<std::string> changelog = linesOf(CHANGELOG_PATH);
  ASSERT_FALSE(changelog.empty());
  const std::string& top = changelog[0];
  const std::string start = "stategame (";
  ASSERT_EQ(top.rfind(start, 0), 0u) << top;
  const std::size_t end = top.find(')');
  ASSERT_NE(end, std::string::npos) << top;
  EXPECT_TRUE(packages(top.substr(start.size(), end - start.size()), PROJECT_VERSION)) << top;
}

TEST(DebianChangelog, VersionsOfUploadsAreTakenAndOthersAreNot) {
  const struct {
    const char* debianVersion;
    bool right;
  } cases[] = {
      {"1.0-1", true},         {"1.0-2", true},
      {"1:1.0-1", true},       {"1.0-1+b1", true},
      {"1.0-1~bpo12+1", true}, {"1.0-1+deb13u1", true},
      {"1.0+ds-1", true},      {"1.0+git20270115.abc1234-1", true},
      {"1.0~rc1-1", true},     {"1.1-1", false},
      {"1.0.1-1", false},      {"11.0-1", false},
      {"1.01-1", false},       {"1.0", false},
      {"2:0.9-1", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(packages(test.debianVersion, "1.0"), test.right) << test.debianVersion;
}

}  // namespace
