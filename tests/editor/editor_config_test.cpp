// EditorConfig files read for a document and applied to a real view.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "config/AppSettings.h"
#include "editor/EditorConfig.h"
#include "in_child.h"
#include "typing_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace typing;

namespace {

void WriteFile(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

struct EditorConfigTree : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath(".editorconfig"), "root = true\n"
                                                 "[*]\n"
                                                 "indent_style = tab\n"
                                                 "tab_width = 8\n"
                                                 "end_of_line = crlf\n"
                                                 "trim_trailing_whitespace = true\n"
                                                 "insert_final_newline = true\n"
                                                 "[*.py]\n"
                                                 "indent_style = space\n"
                                                 "indent_size = 4\n"
                                                 "max_line_length = 99\n"
                                                 "charset = utf-8-bom\n");
        QDir(dir.path()).mkdir("sub");
    }
};

} // namespace

TEST_F(EditorConfigTree, ReadsTheSectionsThatMatch)
{
    EditorConfigSettings s;
    ASSERT_TRUE(editorconfig::Read(dir.filePath("a.c"), s));
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.useTabs, 1);
    EXPECT_EQ(s.tabWidth, 8);
    EXPECT_EQ(s.lineEnd, LineEndCrLf);
    EXPECT_EQ(s.trimTrailingWhitespace, 1);
    EXPECT_EQ(s.encoding, -1);

    // A nested file overrides the outer one for its own folder.
    WriteFile(dir.filePath("sub/.editorconfig"), "[*.py]\nindent_size = tab\nmax_line_length = off\n");
    ASSERT_TRUE(editorconfig::Read(dir.filePath("sub/x.py"), s));
    EXPECT_EQ(s.useTabs, 0);
    EXPECT_EQ(s.indentSize, 8);  // "tab": the library gives the tab width
    EXPECT_EQ(s.maxLineLength, 0);
    EXPECT_EQ(s.encoding, EncodingUtf8Bom);

    // Untitled documents and trees without files give nothing.
    ASSERT_TRUE(editorconfig::Read(QStringLiteral("<new>"), s));
    EXPECT_FALSE(s.found);
}

TEST_F(EditorConfigTree, MalformedFileIsReportedAndIgnored)
{
    WriteFile(dir.filePath("sub/.editorconfig"), "[*\nthis line is not a setting\n\x01\x02\n");
    EditorConfigSettings s;
    QString error;
    EXPECT_FALSE(editorconfig::Read(dir.filePath("sub/a.c"), s, &error));
    EXPECT_FALSE(s.found);
    EXPECT_TRUE(error.contains(QStringLiteral("malformed"))) << error.toStdString();
    // Files elsewhere in the tree still work.
    EXPECT_TRUE(editorconfig::Read(dir.filePath("a.c"), s));
    EXPECT_TRUE(s.found);
}

TEST_F(EditorConfigTree, AppliedAfterTheLanguageAndBeforeSaving)
{
    CTextView view;
    view.Send(Sci::SCI_SETUSETABS, 0);
    view.Send(Sci::SCI_SETTABWIDTH, 4);
    view.Send(Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
    SetText(view, "int a;   \nint b;");
    view.CountLineEnds();  // as loading the text counts them
    EditorConfigSettings s;
    ASSERT_TRUE(editorconfig::Read(dir.filePath("a.c"), s));
    editorconfig::Apply(view, s, dir.filePath("a.c"), true);
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(view.Send(Sci::SCI_GETTABWIDTH), 8);
    // The file's own line ends are kept.
    EXPECT_EQ(view.Send(Sci::SCI_GETEOLMODE), Sci::SC_EOL_LF);
    // Tab now inserts a tab.
    view.Send(Sci::SCI_DOCUMENTSTART);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(Text(view).substr(0, 3), "\tin");

    editorconfig::PrepareSave(view, s);
    EXPECT_EQ(Text(view), "\tint a;\nint b;\n");

    // A text without line ends takes the tree's; an empty one its charset.
    CTextView fresh;
    ASSERT_TRUE(editorconfig::Read(dir.filePath("new.py"), s));
    editorconfig::Apply(fresh, s, dir.filePath("new.py"), true);
    EXPECT_EQ(fresh.Send(Sci::SCI_GETEOLMODE), Sci::SC_EOL_CRLF);
    EXPECT_EQ(fresh.DocumentEncoding(), EncodingUtf8Bom);
    EXPECT_EQ(fresh.Send(Sci::SCI_GETINDENT), 4);
    EXPECT_EQ(fresh.Send(Sci::SCI_GETEDGECOLUMN), 99);
    EXPECT_NE(fresh.Send(Sci::SCI_GETEDGEMODE), Sci::EDGE_NONE);
}

TEST_F(EditorConfigTree, Latin1ReadsAUtf8LookingFileAgain)
{
    WriteFile(dir.filePath("sub/.editorconfig"), "[*]\ncharset = latin1\n");
    WriteFile(dir.filePath("sub/l.txt"), "caf\xc3\xa9\n");  // valid UTF-8 bytes, meant as Latin-1
    CTextView view;
    ASSERT_TRUE(view.OpenDocument(dir.filePath("sub/l.txt"), EncodingDetect));
    EditorConfigSettings s;
    ASSERT_TRUE(editorconfig::Read(dir.filePath("sub/l.txt"), s));
    editorconfig::Apply(view, s, dir.filePath("sub/l.txt"), true);
    EXPECT_EQ(view.DocumentEncoding(), EncodingAnsi);
    EXPECT_EQ(view.TextLength(), 8);  // four letters, two of them now two bytes each
    EXPECT_FALSE(view.IsModified());
}

TEST(EditorConfigSwitch, SettingTurnsItOff)
{
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings scoped(settings);
    EXPECT_TRUE(editorconfig::Enabled());
    settings.WriteInt(QStringLiteral("EDITOR"), QStringLiteral("EditorConfig"), 0);
    EXPECT_FALSE(editorconfig::Enabled());
}

TEST_F(EditorConfigTree, OpeningAndSavingTheDocumentUseTheTree)
{
    ShippedLanguages shipped;
    CTextView& view = shipped.view;
    // Python says spaces; the tree says tabs for everything but *.py, so a
    // shell script gets tabs and a Python file keeps spaces of size 4.
    WriteFile(dir.filePath("run.sh"), "echo hi   \n");
    ASSERT_TRUE(view.OpenDocument(dir.filePath("run.sh"), EncodingDetect));
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(view.Send(Sci::SCI_GETTABWIDTH), 8);
    // Choosing another language keeps the tree's overrides.
    view.ReapplyLanguage(view.LanguageIndex());
    EXPECT_EQ(view.Send(Sci::SCI_GETTABWIDTH), 8);
    // Saving trims the trailing blanks.
    ASSERT_TRUE(view.SaveDocument(dir.filePath("run.sh")));
    std::ifstream in(dir.filePath("run.sh").toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "echo hi\n");

    // A tree asking for tabs wins over Python's spaces: Tab inserts a tab.
    WriteFile(dir.filePath("sub/.editorconfig"), "root = true\n[*.py]\nindent_style = tab\n");
    WriteFile(dir.filePath("sub/t.py"), "x = 1\n");
    ASSERT_TRUE(view.OpenDocument(dir.filePath("sub/t.py"), EncodingDetect));
    view.Send(Sci::SCI_DOCUMENTSTART);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(Text(view), "\tx = 1\n");
    // The automatic indentation steps by a tab too ("indent_size = tab").
    view.Send(Sci::SCI_DOCUMENTEND);
    typing::Type(view, "if x:\ny");
    EXPECT_EQ(Text(view), "\tx = 1\nif x:\n\ty");

    // Save As into a folder whose file is malformed: a note, no overrides.
    WriteFile(dir.filePath("sub/.editorconfig"), "[*\n\x01 nonsense\n");
    QSignalSpy notes(&view, &CTextView::statusNote);
    ASSERT_TRUE(view.SaveDocumentAs(dir.filePath("sub/run.sh")));
    EXPECT_EQ(notes.count(), 1);
    EXPECT_FALSE(view.EditorConfig().found);

    // Turned off in the options: the tree is not read.
    QTemporaryDir settingsDir;
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped(settings);
    settings.WriteInt(QStringLiteral("EDITOR"), QStringLiteral("EditorConfig"), 0);
    ASSERT_TRUE(view.OpenDocument(dir.filePath("run.sh"), EncodingDetect));
    EXPECT_FALSE(view.EditorConfig().found);
}

TEST_F(EditorConfigTree, AFailedSaveAsKeepsTheFilesLanguageAndSettings)
{
    ShippedLanguages shipped;
    CTextView& view = shipped.view;
    WriteFile(dir.filePath("run.sh"), "echo hi\n");
    ASSERT_TRUE(view.OpenDocument(dir.filePath("run.sh"), EncodingDetect));
    view.SetDocumentPath(dir.filePath("run.sh"));
    const int shell = view.LanguageIndex();
    const int treeIndent = view.EditorConfig().indentSize;
    ASSERT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);

    // "x.py" is a folder: nothing can be written there, so the document is
    // still run.sh, with its language and its tree's tabs (not Python's
    // spaces from the *.py section).
    QDir(dir.path()).mkpath("sub/x.py");
    EXPECT_FALSE(view.SaveDocumentAs(dir.filePath("sub/x.py")));
    EXPECT_FALSE(view.FileError().isEmpty());
    EXPECT_EQ(view.LanguageIndex(), shell);
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(view.Send(Sci::SCI_GETTABWIDTH), 8);
    EXPECT_EQ(view.EditorConfig().indentSize, treeIndent);

    // A Save As that writes takes the new name's language and tree.
    ASSERT_TRUE(view.SaveDocumentAs(dir.filePath("sub/y.py")));
    EXPECT_NE(view.LanguageIndex(), shell);
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 0);
}

namespace {

// The indent size a one-section tree gives `relative` below it, or -1.
int IndentFor(const QTemporaryDir& dir, const std::string& section, const QString& relative)
{
    WriteFile(dir.filePath(".editorconfig"), "root = true\n[" + section + "]\nindent_size = 3\n");
    EditorConfigSettings s;
    if (!editorconfig::Read(dir.filePath(relative), s))
        return -2;
    return s.indentSize;
}

} // namespace

TEST(EditorConfigPatterns, MatchLikeTheFormatSays)
{
    QTemporaryDir dir;
    struct Case { const char* section; const char* path; bool match; } cases[] = {
        {"*", "a.c", true},                 {"*", "sub/deep/a.c", true},
        {"*.{c,h}", "x.h", true},           {"*.{c,h}", "x.cpp", false},
        {"{a,{b,c}}.md", "c.md", true},     {"{a,{b,c}}.md", "d.md", false},
        {"sub/*.c", "sub/a.c", true},       {"sub/*.c", "other/sub/a.c", false},
        {"/sub/*.c", "sub/a.c", true},      {"sub/*.c", "sub/d/e.c", false},
        {"sub/**.c", "sub/d/e.c", true},    {"sub/**/x.c", "sub/x.c", true},
        {"sub/**/x.c", "sub/a/b/x.c", true},
        {"a?c", "abc", true},               {"a?c", "abbc", false},
        {"[abc].txt", "b.txt", true},       {"[abc].txt", "d.txt", false},
        {"[!abc].txt", "d.txt", true},      {"[a-c]x", "bx", true},
        {"file{1..3}.txt", "file2.txt", true}, {"file{1..3}.txt", "file4.txt", false},
        {"file{-1..1}.txt", "file-1.txt", true},
        {"{single}.txt", "{single}.txt", true}, {"\\*.txt", "*.txt", true},
        {"\\*.txt", "a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndentFor(dir, c.section, QString::fromLatin1(c.path)), c.match ? 3 : -1)
            << c.section << " " << c.path;
}

// Patterns that make a backtracking matcher run for ages, or explode when
// expanded, are matched in bounded time: opening a file stays quick.
TEST(EditorConfigPatterns, PathologicalPatternsDoNotFreeze)
{
    QTemporaryDir dir;
    const QString name = QString(200, 'a');
    std::string stars;
    for (int i = 0; i < 30; ++i)
        stars += "*a";
    std::string braces;
    for (int i = 0; i < 40; ++i)
        braces += "{a,aa,*}";
    std::string nested = std::string(1000, '{') + "a" + std::string(1000, '}');
    std::string ranges;
    for (int i = 0; i < 100; ++i)
        ranges += "{0..99999999999}";
    for (const std::string& section : {stars + "b", braces + "b", nested, ranges, std::string(100000, '*')}) {
        EXPECT_TRUE(testutil::InChild([&] { return IndentFor(dir, section, name) < 3; }, 10))
            << section.substr(0, 40);
    }
    // Many long sections against a long path: the lookup gives up with a
    // note rather than running on.
    std::string alternatives = "{";
    for (int i = 0; i < 1300; ++i)
        alternatives += "*,";
    alternatives += "*}x";
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "[" + alternatives + "]\nindent_size = 3\n";
    WriteFile(dir.filePath(".editorconfig"), many);
    EXPECT_TRUE(testutil::InChild([&] {
        EditorConfigSettings s;
        QString error;
        return !editorconfig::Read(dir.filePath(QString(250, 'a')), s, &error) && error.contains("complex");
    }, 10));
}

// A FIFO, a device or a folder named ".editorconfig" on the way up (anyone
// may plant one in /tmp) is passed over: opening a file never blocks on it,
// and the real files still apply. A huge file is refused with a note.
TEST(EditorConfigFiles, PlantedFilesArePassedOver)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(".editorconfig"), "root = true\n[*]\nindent_size = 5\n");
    for (const char* sub : {"fifo", "zero", "folder", "fifo/inner"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo/.editorconfig")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath("zero/.editorconfig")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/.editorconfig"));
    for (const char* file : {"fifo/a.c", "zero/a.c", "folder/a.c", "fifo/inner/a.c"}) {
        EXPECT_TRUE(testutil::InChild([&] {
            EditorConfigSettings s;
            return editorconfig::Read(dir.filePath(QString::fromLatin1(file)), s) && s.indentSize == 5;
        })) << file;
    }

    ASSERT_TRUE(QDir(dir.path()).mkpath("big"));
    WriteFile(dir.filePath("big/.editorconfig"), "[*]\n" + std::string(2 * 1024 * 1024, '#'));
    EditorConfigSettings s;
    QString error;
    EXPECT_FALSE(editorconfig::Read(dir.filePath("big/a.c"), s, &error));
    EXPECT_FALSE(s.found);
    EXPECT_TRUE(error.contains("larger")) << error.toStdString();
}
