// EditorConfig files read for a document and applied to a real view.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "config/AppSettings.h"
#include "editor/EditorConfig.h"
#include "typing_fixture.h"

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
    view.lineEndCounts[LineEndLf] = 1;  // as loading the text counted them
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
    view.ReapplyLanguage(view.languageIndex);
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
    EXPECT_FALSE(view.editorConfig.found);

    // Turned off in the options: the tree is not read.
    QTemporaryDir settingsDir;
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped(settings);
    settings.WriteInt(QStringLiteral("EDITOR"), QStringLiteral("EditorConfig"), 0);
    ASSERT_TRUE(view.OpenDocument(dir.filePath("run.sh"), EncodingDetect));
    EXPECT_FALSE(view.editorConfig.found);
}
