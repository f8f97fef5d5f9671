# Makes the manual page from its frame and the README, so that what both say is written once:
#
#   awk -v version=V -v released=DATE -f make_manual.awk README.md stategame.6.in
#
# A line of the frame that is one of the README's headings between two @ (such as
# "@## Exit status@") becomes, in roff, what the README says under that heading up to its next
# heading; @version@ and @released@ become the version and the date of its release. The README
# keeps to the Markdown read here: paragraphs, lists of "- " items, tables, blocks fenced by ```,
# `code` (set in bold), **strong** (set as the words around it, as a page needs no lead-ins) and
# "quotations" (set between typographic quotes). A table of two columns becomes a list of tagged
# paragraphs, its head left out; a wider one is set as it is drawn, in columns.

# The README, read first: each heading's lines.
FNR == NR {
  if ($0 ~ /^```/) fenced = !fenced
  if (!fenced && $0 ~ /^#+ /) {
    heading = $0
    section[heading] = ""
  } else if (heading != "") {
    section[heading] = section[heading] $0 "\n"
  }
  next
}

/^@#+ .*@$/ {
  name = substr($0, 2, length($0) - 2)
  if (!(name in section)) {
    print "make_manual.awk: the README has no heading \"" name "\"" > "/dev/stderr"
    failed = 1
    exit
  }
  convert(section[name])
  next
}

{
  line = replaced($0, "@version@", version)
  print replaced(line, "@released@", released)
}

END { if (failed) exit 1 }

# The text with every `from` in it made `to`; unlike gsub, it gives every byte of `to` as it is.
function replaced(text, from, to,    out, at) {
  out = ""
  while ((at = index(text, from)) > 0) {
    out = out substr(text, 1, at - 1) to
    text = substr(text, at + length(from))
  }
  return out text
}

# Text as roff prints it: a backslash is roff's escape character.
function escaped(text) { return replaced(text, "\\", "\\e") }

# Text filled into lines of at most 80 bytes where its words allow, as man pages keep their
# source; a line that starts with a dot or a quote would be taken for a request.
function filled(text,    out, line, words, count, i) {
  count = split(text, words, /[ \n]+/)
  out = line = ""
  for (i = 1; i <= count; i++) {
    if (words[i] == "") continue
    if (line != "" && length(line) + 1 + length(words[i]) > 80) {
      out = out safe(line) "\n"
      line = ""
    }
    line = line (line == "" ? "" : " ") words[i]
  }
  return out safe(line)
}
function safe(line) { return line ~ /^[.']/ ? "\\&" line : line }

function prose(text) {
  text = replaced(escaped(text), "**", "")
  while (match(text, /"[^"]*"/))
    text = substr(text, 1, RSTART - 1) "\\(lq" substr(text, RSTART + 1, RLENGTH - 2) "\\(rq" \
      substr(text, RSTART + RLENGTH)
  return text
}

# Markdown's inline text, which may run over several lines, as roff.
function inline(text,    out, at) {
  out = ""
  while ((at = index(text, "`")) > 0) {
    out = out prose(substr(text, 1, at - 1))
    text = substr(text, at + 1)
    at = index(text, "`")
    if (at == 0) at = length(text) + 1
    out = out "\\fB" replaced(escaped(substr(text, 1, at - 1)), "-", "\\-") "\\fR"
    text = substr(text, at + 1)
  }
  return filled(out prose(text))
}

function trimmed(text) {
  sub(/^ +/, "", text)
  sub(/ +$/, "", text)
  return text
}

# A table's rows, less the line under its head, as cells[row, column]; tableColumns is how many
# columns it has.
function readTable(lines, first, last, cells,    rows, i, count, fields, column) {
  rows = 0
  for (i = first; i <= last; i++) {
    if (lines[i] ~ /^\|[-| ]*$/) continue
    count = split(lines[i], fields, "|")
    rows++
    for (column = 2; column < count; column++) cells[rows, column - 1] = trimmed(fields[column])
    tableColumns = count - 2
  }
  return rows
}

function table(lines, first, last,    cells, rows, row, column, width, out, tag) {
  rows = readTable(lines, first, last, cells)
  if (tableColumns == 2) {
    for (row = 2; row <= rows; row++) {
      tag = inline(cells[row, 1])
      if (substr(tag, 1, 3) != "\\fB") tag = "\\fB" tag "\\fR"
      print ".TP"
      print tag
      print inline(cells[row, 2])
    }
    return
  }
  for (column = 1; column <= tableColumns; column++) {
    width[column] = 0
    for (row = 1; row <= rows; row++) {
      if (length(cells[row, column]) > width[column]) width[column] = length(cells[row, column])
    }
  }
  print ".EX"
  for (row = 1; row <= rows; row++) {
    out = ""
    for (column = 1; column <= tableColumns; column++) {
      out = out escaped(cells[row, column])
      if (column < tableColumns)
        out = out sprintf("%" (width[column] - length(cells[row, column]) + 2) "s", "")
    }
    print safe(out)
  }
  print ".EE"
}

# One heading's Markdown, block by block, as roff. The first block follows the frame's own line,
# a heading or a paragraph break; each later one but a list's item starts a paragraph of its own.
function convert(text,    lines, count, i, first, item, blocks) {
  count = split(text, lines, "\n")
  blocks = 0
  for (i = 1; i <= count; i++) {
    if (lines[i] == "") continue
    if (lines[i] ~ /^- /) {
      item = substr(lines[i], 3)
      while (i < count && lines[i + 1] ~ /^  [^ ]/) item = item "\n" substr(lines[++i], 3)
      print ".IP \\(bu 2"
      print inline(item)
    } else {
      if (blocks > 0) print ".PP"
      if (lines[i] ~ /^```/) {
        print ".EX"
        for (i++; i <= count && lines[i] !~ /^```/; i++) print safe(escaped(lines[i]))
        print ".EE"
      } else if (lines[i] ~ /^\|/) {
        for (first = i; i < count && lines[i + 1] ~ /^\|/; i++) {}
        table(lines, first, i)
      } else {
        item = lines[i]
        while (i < count && lines[i + 1] != "" && lines[i + 1] !~ /^(- |\||```)/)
          item = item "\n" lines[++i]
        print inline(item)
      }
    }
    blocks++
  }
}
