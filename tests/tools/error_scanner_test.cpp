// Places named by tool output: the line forms, make's folders, escape
// sequences, pieces split anywhere, and lines too long to keep.
#include <QDir>
#include <gtest/gtest.h>

#include "tools/ErrorScanner.h"

namespace {

std::vector<ToolError> ScanAll(const QByteArray& output, const QString& folder = QStringLiteral("/src"),
                               int pieceSize = 0)
{
    std::vector<ToolError> found;
    ErrorScanner scanner(folder);
    auto sink = [&](const ToolError& e) { found.push_back(e); };
    if (pieceSize <= 0) {
        scanner.Feed(output.constData(), size_t(output.size()), sink);
    } else {
        for (qsizetype at = 0; at < output.size(); at += pieceSize)
            scanner.Feed(output.constData() + at, size_t(std::min<qsizetype>(pieceSize, output.size() - at)), sink);
    }
    scanner.Finish(sink);
    return found;
}

} // namespace

TEST(ErrorScanner, LineForms)
{
    struct Case {
        const char* line;
        const char* file;    // nullptr: no place
        int line_, column;
        const char* message;
    };
    const Case cases[] = {
        {"main.c:12:5: error: expected ';' before '}' token", "main.c", 12, 5, "error: expected ';' before '}' token"},
        {"main.c:7: warning: unused variable", "main.c", 7, 0, "warning: unused variable"},
        {"src/a b/x.cpp:3:1: note: here", "src/a b/x.cpp", 3, 1, "note: here"},
        {"/abs/path/util.h:40:12: error: x", "/abs/path/util.h", 40, 12, "error: x"},
        {"notes.txt:15:  int count = 0;", "notes.txt", 15, 0, "int count = 0;"},        // grep -n
        {"log.txt:3:10:30 started", "log.txt", 3, 10, "30 started"},
        {"  File \"tool.py\", line 8, in main", "tool.py", 8, 0, "in main"},
        {"  File \"/x/y.py\", line 2", "/x/y.py", 2, 0, ""},
        {"Widget.cs(14,9): error CS1002: ; expected", "Widget.cs", 14, 9, "error CS1002: ; expected"},
        {"main.c(3): warning: old style", "main.c", 3, 0, "warning: old style"},
        // No place: no line number, line 0, a number too long, prose.
        {"main.c: In function 'main':", nullptr, 0, 0, nullptr},
        {"main.c:0:1: error: zero", nullptr, 0, 0, nullptr},
        {"main.c:12345678901:1: error", nullptr, 0, 0, nullptr},
        {"collect2: error: ld returned 1 exit status", nullptr, 0, 0, nullptr},
        {":12: no name", nullptr, 0, 0, nullptr},
        {"y", nullptr, 0, 0, nullptr},
        {"call(12): x", "call", 12, 0, "x"},
        {"a call (12): x", nullptr, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        ToolError e;
        const bool found = ParseErrorLine(QString::fromUtf8(c.line), QStringLiteral("/src"), &e);
        EXPECT_EQ(found, c.file != nullptr) << c.line;
        if (!found || !c.file)
            continue;
        EXPECT_EQ(e.file, QString::fromUtf8(c.file)) << c.line;
        EXPECT_EQ(e.line, c.line_) << c.line;
        EXPECT_EQ(e.column, c.column) << c.line;
        EXPECT_EQ(e.message, QString::fromUtf8(c.message)) << c.line;
        EXPECT_EQ(e.folder, QStringLiteral("/src"));
    }
}

TEST(ErrorScanner, PathsAreResolvedAgainstTheFolderAndMakesDirectories)
{
    const QByteArray output =
        "a.c:1:1: error: top\n"
        "make[1]: Entering directory '/work/lib'\n"
        "b.c:2:1: error: in lib\n"
        "make[2]: Entering directory `/work/lib/sub'\n"
        "../c.c:3: warning: up one\n"
        "make[2]: Leaving directory `/work/lib/sub'\n"
        "d.c:4:2: error: back in lib\n"
        "make[1]: Leaving directory '/work/lib'\n"
        "make: Leaving directory '/work'\n"     // one more leave than enters: stays at the base
        "/etc/e.h:5:1: note: absolute\n"
        "f.c:6:1: error: base again";           // no line end: Finish reports it
    const auto found = ScanAll(output, QStringLiteral("/work"));
    ASSERT_EQ(found.size(), 6u);
    const QStringList paths = {found[0].Path(), found[1].Path(), found[2].Path(),
                               found[3].Path(), found[4].Path(), found[5].Path()};
    EXPECT_EQ(paths, (QStringList{"/work/a.c", "/work/lib/b.c", "/work/lib/c.c", "/work/lib/d.c", "/etc/e.h", "/work/f.c"}));
}

TEST(ErrorScanner, ColoursProgressRedrawsAndPiecesOfAnySize)
{
    // gcc with colours, a progress line redrawn with CR before a real line,
    // CR LF line ends, an OSC title sequence.
    const QByteArray output =
        "\033[01m\033[Kmain.c:3:9:\033[m\033[K \033[01;31m\033[Kerror: \033[m\033[Kboom\r\n"
        "[ 10%] building\r[ 20%] building\rlib.c:4:1: warning: late\n"
        "\033]0;title\007util.c:5:2: note: after a title\n";
    for (int piece : {0, 1, 2, 3, 7}) {
        const auto found = ScanAll(output, QStringLiteral("/p"), piece);
        ASSERT_EQ(found.size(), 3u) << "piece " << piece;
        EXPECT_EQ(found[0].file, QStringLiteral("main.c"));
        EXPECT_EQ(found[0].column, 9);
        EXPECT_EQ(found[0].message, QStringLiteral("error: boom"));
        EXPECT_EQ(found[1].file, QStringLiteral("lib.c")) << "piece " << piece;
        EXPECT_EQ(found[2].file, QStringLiteral("util.c"));
    }
}

TEST(ErrorScanner, HugeLinesAndDeepMakeNestingStayBounded)
{
    // A 4 MB line ending in a place-like tail: only its start is looked at,
    // and the next line is read normally.
    QByteArray output(4 << 20, 'x');
    output += ":1:1: error: at the end\nnext.c:2:1: error: fine\n";
    auto found = ScanAll(output, QStringLiteral("/p"), 65536);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, QStringLiteral("next.c"));

    // A place at the start of a megabyte line is still found.
    QByteArray longTail = "start.c:9:1: error: " + QByteArray(1 << 20, 'y') + "\n";
    found = ScanAll(longTail);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 9);
    EXPECT_LE(found[0].message.size(), ErrorScanner::kMaxLine);

    // Thousands of nested make folders: the stack and the folder's length
    // are capped, the scan ends.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "make: Entering directory 'd" + QByteArray::number(i) + "'\n";
    deep += "make: Entering directory '/last'\nz.c:1:1: error: deep\n";
    ErrorScanner scanner(QStringLiteral("/r"));
    std::vector<ToolError> deepFound;
    scanner.Feed(deep.constData(), size_t(deep.size()), [&](const ToolError& e) { deepFound.push_back(e); });
    ASSERT_EQ(deepFound.size(), 1u);
    EXPECT_EQ(deepFound[0].Path(), QStringLiteral("/last/z.c"));
}
