#include <gtest/gtest.h>

#include "vcs/ChangeMap.h"

using namespace vcs;

namespace {

// Lines with their line ends; a last line without one counts.
std::vector<QByteArray> Lines(const QByteArray& text)
{
    std::vector<QByteArray> lines;
    for (int start = 0; start < text.size();) {
        const int nl = text.indexOf('\n', start);
        const int end = nl < 0 ? text.size() : nl + 1;
        lines.push_back(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

// The current text made from the base's lines outside the hunks and the
// current lines inside them: equal to the current text for any right answer.
QByteArray Rebuild(const QByteArray& base, const QByteArray& current, const std::vector<Hunk>& hunks)
{
    const std::vector<QByteArray> a = Lines(base), b = Lines(current);
    QByteArray out;
    int ai = 0, bi = 0;
    for (const Hunk& h : hunks) {
        const int oldBegin = h.oldLines ? h.oldStart - 1 : h.oldStart;
        const int newBegin = h.newLines ? h.newStart - 1 : h.newStart;
        if (oldBegin < ai || oldBegin + h.oldLines > int(a.size()) || newBegin + h.newLines > int(b.size()))
            return "hunks out of order or range";
        bi += oldBegin - ai;
        while (ai < oldBegin)
            out += a[ai++];
        if (bi != newBegin)
            return "hunk's line in the current text is off";
        for (int j = 0; j < h.newLines; ++j)
            out += b[bi++];
        ai += h.oldLines;
    }
    while (ai < int(a.size()))
        out += a[ai++];
    return out;
}

std::vector<Hunk> Diff(const QByteArray& a, const QByteArray& b)
{
    std::vector<Hunk> hunks;
    EXPECT_TRUE(DiffTexts(a, b, hunks));
    EXPECT_EQ(Rebuild(a, b, hunks), b);
    return hunks;
}

int ChangedLines(const std::vector<Hunk>& hunks)
{
    int n = 0;
    for (const Hunk& h : hunks)
        n += std::max(h.oldLines, h.newLines);
    return n;
}

QString Marks(const std::vector<Hunk>& hunks, int lines)
{
    QString out;
    for (const LineMark& m : MarksFor(hunks, lines))
        out += QStringLiteral("%1%2 ").arg(m.line).arg(m.change == LineChange::Added ? 'A'
                                                       : m.change == LineChange::Modified ? 'M' : 'D');
    return out.trimmed();
}

} // namespace

// What the margin shows for typical edits of a five-line text.
TEST(ChangeMap, MarksFollowTheDifferences)
{
    const QByteArray base = "a\nb\nc\nd\ne\n";
    const struct { const char* text; int lines; const char* marks; } cases[] = {
        {"a\nb\nc\nd\ne\n", 6, ""},
        {"a\nB\nc\nd\ne\n", 6, "1M"},
        {"a\nb\nx\ny\nc\nd\ne\n", 8, "2A 3A"},
        {"a\nb\nd\ne\n", 5, "1D"},               // "c" deleted: marked on the line before
        {"b\nc\nd\ne\n", 5, "0D"},               // deleted at the top: first line
        {"a\nb\nc\nd\n", 5, "3D"},               // deleted at the end
        {"a\nB\nC\nX\nd\ne\n", 7, "1M 2M 3M"},   // two lines became three
        {"", 1, "0D"},                           // everything deleted
        {"a\nb\nc\nd\ne", 5, "4M"},              // last line end removed
        {"a\nb\nc\nd\ne\ne\n", 7, "5A"},          // a line like its neighbour
        {"a\nb\nc\nd\nE", 5, "4M"},              // last line changed, without its end
        {"x\nb\nc\nd\ny\n", 6, "0M 4M"},          // first and last lines
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marks(Diff(base, c.text), c.lines), QString::fromLatin1(c.marks)) << c.text;
    // A file not yet tracked: every line added.
    EXPECT_EQ(Marks(Diff(QByteArray(), "x\ny\n"), 3), QStringLiteral("0A 1A"));
    // Marks past the end of a text that has shrunk meanwhile are left out.
    EXPECT_EQ(Marks(Diff(base, "a\nb\nc\nd\ne\nf\ng\n"), 6), QStringLiteral("5A"));
}

TEST(ChangeMap, HunkAtLineAndVersionLines)
{
    const QByteArray base = "a\nb\nc\nd\ne\nf\n";
    const std::vector<Hunk> hunks = Diff(base, "a\nB\nc\ne\nf\nnew\n");   // 1 changed, "d" deleted, 1 added
    ASSERT_EQ(hunks.size(), 3u);
    const int expected[] = {-1, 0, 1, -1, -1, 2, -1};
    for (int line = 0; line < 7; ++line)
        EXPECT_EQ(HunkAt(hunks, line), expected[line]) << line;
    EXPECT_EQ(LinesOf(base, hunks[0].oldStart - 1, hunks[0].oldLines), QByteArray("b\n"));
    EXPECT_EQ(LinesOf(base, hunks[1].oldStart - 1, hunks[1].oldLines), QByteArray("d\n"));
    EXPECT_EQ(LinesOf(base, hunks[2].oldStart - 1, hunks[2].oldLines), QByteArray());
    EXPECT_EQ(LinesOf("x\ny", 1, 5), QByteArray("y"));
}

// The document is compared in the form a save would write: line ends as
// they are, the UTF-8 mark, the ANSI code page.
TEST(ChangeMap, ComparedFormIsTheSavedForm)
{
    EXPECT_EQ(ComparedText("a\r\nb\r\n", EncodingUtf8), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(ComparedText("a\n", EncodingUtf8Bom), QByteArray("\xEF\xBB\xBF" "a\n"));
    // The version with a mark against a document without one: line 1 differs.
    EXPECT_EQ(Diff("\xEF\xBB\xBF" "a\nb\n", ComparedText("a\nb\n", EncodingUtf8)).size(), 1u);
    EXPECT_TRUE(Diff("\xEF\xBB\xBF" "a\nb\n", ComparedText("a\nb\n", EncodingUtf8Bom)).empty());
    // UTF-16: the version is decoded, so the line ends are found.
    const QByteArray utf16("\xFF\xFE" "a\0\n\0b\0\n\0", 10);
    EXPECT_EQ(ComparedBase(utf16, EncodingUtf16LE), QByteArray("a\nb\n"));
    EXPECT_TRUE(Diff(ComparedBase(utf16, EncodingUtf16LE), ComparedText("a\nb\n", EncodingUtf16LE)).empty());
    // The version as the component holds it: the UTF-8 mark is not text.
    EXPECT_EQ(BaseText("\xEF\xBB\xBF" "a\n", EncodingUtf8Bom), QByteArray("a\n"));
}

// A million changed lines: the comparison still ends (a worker runs it) and
// every line is marked.
TEST(ChangeMap, MillionChangedLines)
{
    QByteArray a, b;
    a.reserve(8 << 20);
    b.reserve(8 << 20);
    for (int i = 0; i < 1000000; ++i) {
        a += "old " + QByteArray::number(i) + '\n';
        b += "new " + QByteArray::number(i) + '\n';
    }
    const std::vector<Hunk> hunks = Diff(a, b);
    ASSERT_FALSE(hunks.empty());
    EXPECT_EQ(MarksFor(hunks, 1000001).size(), 1000000u);
    // A cancelled comparison says so.
    std::vector<Hunk> none;
    EXPECT_FALSE(DiffTexts("a\nb\n", "a\nc\n", none, [] { return true; }));
    // A cancel is seen while a long comparison is under way, not only once
    // the whole of it is done (closing a document waits for the worker).
    int asked = 0;
    std::vector<Hunk> part;
    EXPECT_FALSE(DiffTexts(a, b, part, [&asked] { return ++asked >= 3; }));
    EXPECT_LT(ChangedLines(part), 1000000);
}

// Long texts: edits anywhere, also far apart, give exactly the lines that
// changed, and lines shifted by an insertion or deletion are not marked.
TEST(ChangeMap, EditsInLongTexts)
{
    QByteArray base;
    for (int i = 0; i < 60000; ++i)
        base += "line " + QByteArray::number(i) + '\n';
    auto edit = [&base](const std::vector<std::pair<int, QByteArray>>& replace, int insertAt, int inserted,
                        int deleteAt, int deleted) {
        std::vector<QByteArray> lines = Lines(base);
        for (const auto& r : replace)
            lines[r.first] = r.second;
        lines.erase(lines.begin() + deleteAt, lines.begin() + deleteAt + deleted);
        for (int i = 0; i < inserted; ++i)
            lines.insert(lines.begin() + insertAt, "inserted " + QByteArray::number(i) + '\n');
        QByteArray out;
        for (const QByteArray& l : lines)
            out += l;
        return out;
    };
    const struct { const char* what; QByteArray text; int changed; } cases[] = {
        {"first and last line", edit({{0, "x\n"}, {59999, "y\n"}}, 0, 0, 0, 0), 2},
        {"lines inserted mid-way", edit({{0, "x\n"}, {59999, "y\n"}}, 30000, 7, 0, 0), 9},
        {"lines deleted mid-way", edit({{0, "x\n"}, {59999, "y\n"}}, 0, 0, 25000, 11), 13},
        {"inserted and deleted", edit({{1, "x\n"}, {59998, "y\n"}}, 10000, 300, 45000, 250), 552},
        {"every line", QByteArray(base).replace("line", "LINE"), 60000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangedLines(Diff(base, c.text)), c.changed) << c.what;
}
