#include <gtest/gtest.h>

#include "vcs/ChangeMap.h"

using namespace vcs;

namespace {

std::vector<Hunk> Diff(const QByteArray& a, const QByteArray& b)
{
    std::vector<Hunk> hunks;
    EXPECT_TRUE(DiffTexts(a, b, hunks));
    return hunks;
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
}
