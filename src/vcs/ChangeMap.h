#pragma once
// From line differences to what the margin shows and what the commands need:
// the text forms compared, the marks per line, the hunk at a line and the
// version's lines of a hunk. Pure functions, usable on any thread.
#include <QByteArray>
#include <vector>
#include "editor/TextEncoding.h"
#include "vcs/GitBase.h"

namespace vcs {

// The document's text (the component's UTF-8) in the form compared with the
// version: the bytes a save would write for the 8-bit forms (ANSI code page,
// UTF-8 with or without its mark), so a changed mark or a character the code
// page cannot hold shows as a change; UTF-16 text is compared as UTF-8 (line
// ends are not single bytes there).
QByteArray ComparedText(const QByteArray& utf8, TextEncoding encoding);
// The version's bytes in the form compared with ComparedText.
QByteArray ComparedBase(const QByteArray& bytes, TextEncoding encoding);
// The version as the component would hold it after loading it in `encoding`
// (for the call tip and for putting lines back).
QByteArray BaseText(const QByteArray& bytes, TextEncoding encoding);

enum class LineChange : unsigned char { Added, Modified, Deleted };

struct LineMark {
    int line;          // 0-based line of the document
    LineChange change;
    bool operator==(const LineMark& o) const { return line == o.line && change == o.change; }
};

// One mark per changed line, in line order; a deletion marks the line before
// it (the first line for a deletion at the top). Lines at or past
// `lineCount` are left out.
std::vector<LineMark> MarksFor(const std::vector<Hunk>& hunks, int lineCount);

// Index of the hunk that covers 0-based `line` (a deletion covers the line
// it is marked on), or -1.
int HunkAt(const std::vector<Hunk>& hunks, int line);
// The 0-based document line a hunk's mark starts on.
int HunkLine(const Hunk& hunk);

// Lines [first, first + count) of `text` (0-based), with their line ends.
QByteArray LinesOf(const QByteArray& text, int first, int count);

} // namespace vcs
