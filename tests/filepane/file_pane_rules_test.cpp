#include <QDir>
#include <gtest/gtest.h>

#include "filepane/FilePaneRules.h"

using namespace filepane;

TEST(FolderHistory, KeepsTheEightNewestAndPopsNewestFirst)
{
    FolderHistory h;
    EXPECT_TRUE(h.Pop().isEmpty());
    for (int i = 1; i <= 9; ++i)
        h.Push(QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(h.Size(), 8);
    EXPECT_EQ(h.NewestFirst().first(), "/f9");
    EXPECT_EQ(h.NewestFirst().last(), "/f2");   // /f1 was dropped
    QStringList popped;
    while (!h.IsEmpty())
        popped.append(h.Pop());
    EXPECT_EQ(popped, (QStringList{"/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3", "/f2"}));
}

TEST(FilterBox, EntriesAndTheirPatterns)
{
    const QVector<FilterEntry> entries = FilterEntries({
        "All Files|*.*",
        "C/C++ (*.c;*.cpp;*.h)|*.whatever",    // the shown parentheses win
        "Text Files|*.txt;*.log",               // no parentheses: the line's own patterns
        "  Notes (a(b).txt)  ",                 // first "(" to last ")"
        "",
        "|*.x",                                 // nothing to show: skipped
    });
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].shown, "All Files");
    EXPECT_EQ(entries[0].patterns, "*.*");
    EXPECT_EQ(entries[1].shown, "C/C++ (*.c;*.cpp;*.h)");
    EXPECT_EQ(entries[1].patterns, "*.c;*.cpp;*.h");
    EXPECT_EQ(entries[2].patterns, "*.txt;*.log");
    EXPECT_EQ(entries[3].patterns, "a(b).txt");

    const QVector<FilterEntry> none = FilterEntries({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].shown, "All File(*.*)");
    EXPECT_EQ(none[0].patterns, "*.*");

    // Text in the box: an entry's text stands for its patterns; typed text
    // is read with the parenthesis rule.
    EXPECT_EQ(PatternsForBoxText("Text Files", entries), "*.txt;*.log");
    EXPECT_EQ(PatternsForBoxText("*.md;*.txt", entries), "*.md;*.txt");
    EXPECT_EQ(PatternsForBoxText("Docs (*.md)", entries), "*.md");
}

TEST(FilterBox, FilesAreFilteredFoldersNever)
{
    struct Case { const char* name; bool folder; const char* patterns; bool shown; };
    const Case cases[] = {
        {"a.txt", false, "*.txt", true},
        {"A.TXT", false, "*.txt", true},          // case ignored
        {"b.c", false, "*.txt", false},
        {"dir.c", true, "*.txt", true},           // folders always shown
        {"README", false, "*.*", true},           // "*.*" is every file, dot or not
        {"README", false, "", true},
        {"x.h", false, "*.c; *.h", true},         // blanks around list items
        {"x1.c", false, "x?.c", true},
        {"x12.c", false, "x?.c", false},
        {"[a].txt", false, "[a].txt", true},      // brackets are plain characters
        {"a.txt", false, "[a].txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncludeItem(c.name, c.folder, c.patterns), c.shown) << c.name << " / " << c.patterns;

    EXPECT_TRUE(ModelNameFilters("*.*").isEmpty());
    EXPECT_TRUE(ModelNameFilters(" ; ").isEmpty());
    EXPECT_EQ(ModelNameFilters("*.c; *.h"), (QStringList{"*.c", "*.h"}));
    EXPECT_EQ(ModelNameFilters("[a].txt"), (QStringList{"[[]a[]].txt"}));
}

TEST(DoubleClick, ExtensionListAndBit29)
{
    struct Case { const char* file; const char* list; bool blackList; bool editor; };
    const Case cases[] = {
        {"/p/a.c", "*.c;*.h", false, true},       // white list: listed opens in the editor
        {"/p/b.pdf", "*.c;*.h", false, false},    // unlisted goes to the default application
        {"/p/a.c", "*.exe", true, true},          // black list: unlisted opens in the editor
        {"/p/b.exe", "*.exe", true, false},
        {"/p/B.EXE", "*.exe", true, false},
        {"/p/x.c", "", false, false},             // empty white list: nothing opens here
        {"/p/x.c", "", true, true},               // empty black list: everything opens here
        {"/p.c/readme", "*.c", false, false},     // only the name counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenInEditor(c.file, c.list, c.blackList), c.editor) << c.file << " " << c.list;
}

TEST(AddressBox, TypedPaths)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    struct Case { const char* typed; const char* current; QString expected; };
    const Case cases[] = {
        {"/usr/share/", "/x", "/usr/share"},
        {"/usr//share/../lib", "/x", "/usr/lib"},
        {"sub/dir", "/base", "/base/sub/dir"},
        {"..", "/base/one", "/base"},
        {"~", "/x", home},
        {"~/Music", "/x", home + "/Music"},
        {"file:///tmp/a%20b", "/x", "/tmp/a b"},
        {"/name ends in blank ", "/x", "/name ends in blank "},
        {"", "/x", ""},
        {"   ", "/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTypedPath(c.typed, c.current), c.expected) << c.typed;

    EXPECT_EQ(TrimTrailingBlanks("/tmp/abc / "), "/tmp/abc");
    EXPECT_EQ(TrimTrailingBlanks("/ "), "/");
}

TEST(AddressBox, ChainAndNames)
{
    EXPECT_EQ(FolderChain("/a/b/c"), (QStringList{"/", "/a", "/a/b", "/a/b/c"}));
    EXPECT_EQ(FolderChain("/"), QStringList{"/"});
    EXPECT_EQ(ParentFolder("/a"), "/");
    EXPECT_TRUE(ParentFolder("/").isEmpty());
    EXPECT_EQ(DisplayName("/a/b c"), "b c");
    EXPECT_EQ(DisplayName("/"), "/");
}
