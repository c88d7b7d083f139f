// The module against a small fake server (fake_server.py, python3): what the
// user sees (squiggles, marks, the Problems list, jumps, renames) and what the
// server is sent (its copy of the text after edits).
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTreeView>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "lsp/LspClient.h"
#include "lsp/LspModule.h"
#include "lsp/LspPage.h"
#include "lsp/LspSettings.h"
#include "lsp/ResultsPane.h"

using namespace lsp;
using Sci = QsciScintillaBase;

namespace {

const QString kServer = QStringLiteral(SV_SOURCE_DIR "/tests/lsp/fake_server.py");

class LspModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        QDir(root).mkpath(".git");
        QDir(root).mkpath("dump");
        qputenv("FAKE_DUMP", (root + "/dump").toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("FAKE_MODE");
        qunsetenv("FAKE_DUMP");
    }

    void Start(const char* mode = "")
    {
        qputenv("FAKE_MODE", mode);
        module = std::make_unique<LspModule>(host, nullptr, [](const QString& path) {
            ServerCommand c;
            if (!path.endsWith(QLatin1String(".c")))
                return c;
            c.line = QStringLiteral("fake");
            c.program = QStringLiteral("python3");
            c.arguments = QStringList{kServer};
            return c;
        });
    }

    QString Write(const QString& name, const QByteArray& text)
    {
        QFile f(root + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Documents are shown: the view reports its changes when it paints.
    FakeDocument* Open(const QString& name, const QByteArray& text)
    {
        auto* doc = static_cast<FakeDocument*>(host.OpenFile(Write(name, text), EncodingDetect, true));
        doc->widget->resize(400, 300);
        doc->widget->show();
        return doc;
    }
    static QByteArray Text(CTextView* v) { return v->TextRange(0, v->TextLength()); }
    static bool HasIndicator(CTextView* v, int indicator, long pos)
    {
        return v->Send(Sci::SCI_INDICATORVALUEAT, indicator, pos) != 0;
    }
    bool WaitForDiagnostics(FakeDocument* doc, int count, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return module->Diagnostics(doc).size() == count; }, ms);
    }

    QTemporaryDir tmp;
    QString root;
    FakeHost host;
    std::unique_ptr<LspModule> module;
};

} // namespace

TEST_F(LspModuleTest, DiagnosticsAreDrawnListedAndWalked)
{
    Start();
    // The warning's column differs in UTF-16 units and bytes ("\xC3\xA9").
    FakeDocument* doc = Open("a.c", "int x;\nint ERROR;\nint \xC3\xA9; // WARN\n");
    ASSERT_TRUE(WaitForDiagnostics(doc, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->Pane()->ProblemList()->model()->rowCount() == 2; }, 5000));
    CTextView* v = doc->textView;
    const long error = Text(v).indexOf("ERROR"), warn = Text(v).indexOf("WARN");
    EXPECT_TRUE(HasIndicator(v, LspModule::ErrorIndicator, error));
    EXPECT_TRUE(HasIndicator(v, LspModule::ErrorIndicator, error + 4));
    EXPECT_FALSE(HasIndicator(v, LspModule::ErrorIndicator, error + 5));
    EXPECT_TRUE(HasIndicator(v, LspModule::WarningIndicator, warn));
    EXPECT_TRUE(v->Send(Sci::SCI_MARKERGET, 1) & (1 << LspModule::ErrorMarker));
    EXPECT_TRUE(v->Send(Sci::SCI_MARKERGET, 2) & (1 << LspModule::WarningMarker));
    EXPECT_FALSE(v->Send(Sci::SCI_MARKERGET, 0) & ((1 << LspModule::ErrorMarker) | (1 << LspModule::WarningMarker)));

    QTreeView* list = module->Pane()->ProblemList();
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "a.c");
    EXPECT_EQ(rows->index(0, 1).data().toString(), "2");
    EXPECT_EQ(rows->index(0, 2).data().toString(), "error here");
    EXPECT_EQ(rows->index(1, 2).data(Qt::AccessibleDescriptionRole).toString(), "warning");
    EXPECT_FALSE(list->accessibleName().isEmpty());

    // Return on a row goes to its place in the text.
    v->Send(Sci::SCI_GOTOPOS, 0);
    list->setCurrentIndex(rows->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), warn);

    // Next problem from the top goes to the error, then the warning, then wraps.
    v->Send(Sci::SCI_GOTOPOS, 0);
    ASSERT_TRUE(host.RunCommand(cmd::NextProblem));
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), error);
    host.RunCommand(cmd::NextProblem);
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), warn);
    host.RunCommand(cmd::NextProblem);
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), error);
    host.RunCommand(cmd::PreviousProblem);
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), warn);

    // Fixing the text clears the squiggle after the edit reaches the server.
    v->Send(Sci::SCI_SETTARGETRANGE, error, error + 5);
    v->SendStr(Sci::SCI_REPLACETARGET, size_t(-1), "fixed");
    ASSERT_TRUE(WaitForDiagnostics(doc, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 1; }, 5000));
    EXPECT_FALSE(HasIndicator(v, LspModule::ErrorIndicator, error));
}

// A flood of diagnostics is drawn a slice at a time, the lines on screen
// first; in the end every one is drawn and listed.
TEST_F(LspModuleTest, FloodOfDiagnosticsIsDrawnVisibleFirst)
{
    Start();
    QByteArray text;
    const int lines = 6000;
    for (int i = 0; i < lines; ++i)
        text += "int ERROR, x" + QByteArray::number(i) + ";\n";
    FakeDocument* doc = Open("flood.c", text);
    CTextView* v = doc->textView;
    // The middle of the file is on screen.
    v->Send(Sci::SCI_SETFIRSTVISIBLELINE, lines / 2);
    int drawn = 0;
    QObject::connect(module.get(), &LspModule::diagnosticsApplied, [&] { ++drawn; });
    ASSERT_TRUE(WaitForDiagnostics(doc, lines, 20000));
    const long first = v->Send(Sci::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = v->Send(Sci::SCI_POSITIONFROMLINE, first) + 4;
    const long lastLine = v->Send(Sci::SCI_POSITIONFROMLINE, lines - 1) + 4;
    const long firstLine = 4;
    // At the first moment anything is drawn, the lines on screen are.
    // (Whether the flood needs more than one slice depends on the speed of
    // the machine, so only the order is checked.)
    while (drawn == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool any = HasIndicator(v, LspModule::ErrorIndicator, onScreen) ||
                         HasIndicator(v, LspModule::ErrorIndicator, firstLine) ||
                         HasIndicator(v, LspModule::ErrorIndicator, lastLine);
        if (any && drawn == 0) {
            ASSERT_TRUE(HasIndicator(v, LspModule::ErrorIndicator, onScreen));
        }
    }
    for (long pos : {firstLine, onScreen, lastLine})
        EXPECT_TRUE(HasIndicator(v, LspModule::ErrorIndicator, pos)) << pos;
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->Pane()->ProblemList()->model()->rowCount() == lines; }, 5000));
}

// The squiggles' and marks' colours are settings, followed at once.
TEST_F(LspModuleTest, ColoursFollowTheSettings)
{
    QTemporaryDir settingsDir;
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped{settings};
    Start();
    FakeDocument* doc = Open("colour.c", "int x;\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) != nullptr; }, 10000));
    CTextView* v = doc->textView;
    const struct {
        const ::setting::IntSetting& key;
        int indicator;
    } cases[] = {
        {lsp::setting::ErrorColor, LspModule::ErrorIndicator},
        {lsp::setting::WarningColor, LspModule::WarningIndicator},
        {lsp::setting::InformationColor, LspModule::InfoIndicator},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v->Send(Sci::SCI_INDICGETFORE, c.indicator), c.key.def) << c.key.key;
        ASSERT_TRUE(settings.Set(c.key, 0x123456));
        EXPECT_EQ(v->Send(Sci::SCI_INDICGETFORE, c.indicator), 0x123456) << c.key.key;
    }
    // The option page shows the settings and writes a changed colour at
    // Apply; the open document follows at once.
    LspPage page;
    EXPECT_EQ(page.Colour(0), 0x123456);
    EXPECT_FALSE(page.ColourButton(0)->accessibleName().isEmpty());
    page.SetColour(0, 0x00FF00);
    EXPECT_EQ(v->Send(Sci::SCI_INDICGETFORE, LspModule::ErrorIndicator), 0x123456);
    QString reason;
    ASSERT_TRUE(page.Apply(&reason));
    EXPECT_EQ(v->Send(Sci::SCI_INDICGETFORE, LspModule::ErrorIndicator), 0x00FF00);
    EXPECT_EQ(settings.Get(lsp::setting::ErrorColor), 0x00FF00);
}

// The server's copy follows every kind of edit: typing, multi-byte text,
// mixed line ends, and whole-document commands made with change notices off.
TEST_F(LspModuleTest, ServerCopyFollowsEdits)
{
    Start();
    FakeDocument* doc = Open("b.c", "first line\r\nsecond \xC3\xA9 line\nthird\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    CTextView* v = doc->textView;
    const QString dump = root + "/dump/b.c";
    const int firstVersion = module->Version(doc);
    struct Edit {
        long at, remove;
        const char* insert;
    };
    const Edit edits[] = {
        {0, 0, "X"},
        {12, 1, "\xF0\x9D\x84\x9E"},        // replaces the "\n" of the CRLF with a 4-byte character
        {20, 2, "\xC3\xA8\r\n"},
        {-1, 0, "tail \xE4\xB8\xAD"},       // -1: at the end
    };
    for (const Edit& e : edits) {
        const long at = e.at < 0 ? v->TextLength() : e.at;
        v->Send(Sci::SCI_SETTARGETRANGE, at, at + e.remove);
        v->SendStr(Sci::SCI_REPLACETARGET, size_t(-1), e.insert);
        QApplication::processEvents();
        module->FlushChanges(doc);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Read(dump) == Text(v); }, 5000)) << e.insert;
    }
    // A whole-document change with the component's change notices held back.
    const long mask = v->Send(Sci::SCI_GETMODEVENTMASK);
    v->Send(Sci::SCI_SETMODEVENTMASK, 0);
    v->SendStr(Sci::SCI_SETTEXT, 0, "replaced\nentirely\n");
    v->Send(Sci::SCI_SETMODEVENTMASK, mask);
    QTest::qWait(LspModule::kChangeDelayMs + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Read(dump) == "replaced\nentirely\n"; }, 5000));
    EXPECT_EQ(module->ServerText(doc), Text(v));
    EXPECT_GT(module->Version(doc), firstVersion + 4);
}

// Diagnostics about an older version are dropped.
TEST_F(LspModuleTest, StaleDiagnosticsAreDropped)
{
    Start("stale");
    FakeDocument* doc = Open("s.c", "ERROR\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    QTest::qWait(1000);
    EXPECT_TRUE(module->Diagnostics(doc).isEmpty());
}

// A server writing junk, an unparsable body and a 40 MB message before its
// diagnostics is still heard.
TEST_F(LspModuleTest, GarbledOutputIsSurvived)
{
    Start("garbage");
    FakeDocument* doc = Open("g.c", "ERROR\n");
    ASSERT_TRUE(WaitForDiagnostics(doc, 1, 20000));
    EXPECT_GE(module->ClientFor(doc)->BadMessages(), 3);
}

TEST_F(LspModuleTest, DefinitionOpensTheOtherFileAndReferencesFillTheList)
{
    Start();
    const QString other = Write("lib.c", "// helpers\nint def helper;\n");
    FakeDocument* doc = Open("main.c", "int main() { return helper; }\nint z = helper;\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    CTextView* v = doc->textView;
    v->Send(Sci::SCI_GOTOPOS, Text(v).indexOf("helper") + 2);
    ASSERT_TRUE(host.RunCommand(cmd::GoToDefinition));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.opened.contains(other); }, 5000));
    FakeDocument* lib = static_cast<FakeDocument*>(host.ActiveDocument());
    ASSERT_EQ(lib->path, other);
    EXPECT_EQ(lib->textView->Send(Sci::SCI_GETCURRENTPOS), Text(lib->textView).indexOf("def helper") + 4);

    // References of the same word in the open documents, with their lines.
    doc->Activate();
    host.active = doc;
    v->Send(Sci::SCI_GOTOPOS, Text(v).indexOf("helper"));
    host.RunCommand(cmd::FindReferences);
    QAbstractItemModel* refs = module->Pane()->ReferenceList()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refs->rowCount() == 3; }, 5000));
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines << refs->index(i, 0).data().toString() + ":" + refs->index(i, 1).data().toString() + ":" +
                     refs->index(i, 2).data().toString();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"lib.c:2:int def helper;", "main.c:1:int main() { return helper; }", "main.c:2:int z = helper;"}));
}

// Rename changes the open documents as one undo action each and writes the
// files that are not open; nothing else on disk changes.
TEST_F(LspModuleTest, RenameAcrossOpenAndClosedFiles)
{
    Start();
    const QString closed = Write("closed.c", "int count;\r\nvoid f() { count++; }\r\n");
    const QString untouched = Write("other.c", "int nothing;\n");
    FakeDocument* doc = Open("open.c", "extern int count;\nint g() { return count; }\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    CTextView* v = doc->textView;
    QSignalSpy applied(module.get(), &LspModule::editsApplied);
    module->Rename(doc, Text(v).indexOf("count") + 1, QStringLiteral("total"));
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_EQ(applied.first().first().toInt(), 2);
    EXPECT_EQ(Text(v), "extern int total;\nint g() { return total; }\n");
    EXPECT_EQ(Read(closed), "int total;\r\nvoid f() { total++; }\r\n");
    EXPECT_EQ(Read(untouched), "int nothing;\n");
    v->Send(Sci::SCI_UNDO);
    EXPECT_EQ(Text(v), "extern int count;\nint g() { return count; }\n");
}

TEST_F(LspModuleTest, FormatAndCompletionEditTheText)
{
    Start();
    FakeDocument* doc = Open("f.c", "int a;   \nint b;\t\nal\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    CTextView* v = doc->textView;
    QSignalSpy applied(module.get(), &LspModule::editsApplied);
    ASSERT_TRUE(host.RunCommand(cmd::FormatDocument));
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_EQ(Text(v), "int a;\nint b;\nal\n");
    v->Send(Sci::SCI_UNDO);
    EXPECT_EQ(Text(v), "int a;   \nint b;\t\nal\n");
    v->Send(Sci::SCI_REDO);

    // Completion: the server's items come first; choosing one applies its
    // text edit over the typed word.
    v->Send(Sci::SCI_GOTOPOS, Text(v).indexOf("al") + 2);
    ASSERT_TRUE(host.RunCommand(cmd::CompleteFromServer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Send(Sci::SCI_AUTOCACTIVE) != 0; }, 5000));
    v->Send(Sci::SCI_AUTOCCOMPLETE);
    EXPECT_EQ(Text(v), "int a;\nint b;\nalpha_long()\n");
    EXPECT_EQ(v->Send(Sci::SCI_GETCURRENTPOS), Text(v).indexOf("()") + 2);
}

// A server that keeps crashing is started again a few times, then left
// stopped with a note; the document keeps working.
TEST_F(LspModuleTest, CrashingServerRestartsThenGivesUp)
{
    Start("crash");
    FakeDocument* doc = Open("c.c", "int ERROR;\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.status.contains("not started again"); }, 20000)) << host.status.toStdString();
    EXPECT_EQ(module->ClientFor(doc), nullptr);
    EXPECT_FALSE(host.Commands().State(cmd::GoToDefinition).enabled);
    doc->textView->SendStr(Sci::SCI_APPENDTEXT, 3, "abc");
    QTest::qWait(LspModule::kChangeDelayMs + 100);
    EXPECT_TRUE(Text(doc->textView).endsWith("abc"));
}

TEST_F(LspModuleTest, NoServerLeavesTheDocumentAlone)
{
    module = std::make_unique<LspModule>(host, nullptr, [](const QString&) {
        ServerCommand c;
        c.line = c.program = QStringLiteral("scrivlet-no-such-language-server");
        return c;
    });
    FakeDocument* doc = Open("n.c", "int ERROR;\n");
    QTest::qWait(200);
    EXPECT_EQ(module->ServerCount(), 0);
    EXPECT_EQ(module->ClientFor(doc), nullptr);
    EXPECT_TRUE(host.status.isEmpty());
    EXPECT_EQ(doc->textView->Send(Sci::SCI_GETMOUSEDWELLTIME), 10000000);
    EXPECT_FALSE(host.Commands().State(cmd::GoToDefinition).enabled);
}

TEST_F(LspModuleTest, LastDocumentClosedShutsTheServerDown)
{
    Start();
    FakeDocument* one = Open("one.c", "int a;\n");
    FakeDocument* two = Open("two.c", "int b;\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(one) && module->ClientFor(one)->IsReady(); }, 10000));
    EXPECT_EQ(module->ClientFor(one), module->ClientFor(two));
    QPointer<LspClient> client = module->ClientFor(one);
    const qint64 pid = client->ProcessId();
    emit host.events.documentClosed(one);
    EXPECT_EQ(module->ServerCount(), 1);
    emit host.events.documentClosed(two);
    EXPECT_EQ(module->ServerCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000));
    EXPECT_NE(::kill(pid_t(pid), 0), 0);   // ended and reaped
}

// The module offers the server's document symbols to the host, flattened
// with their containers; documents without a server are left to tagging.
TEST_F(LspModuleTest, DocumentSymbolsAreOfferedThroughTheHost)
{
    Start();
    ASSERT_EQ(CurrentSymbolSource(), module.get());
    FakeDocument* doc = Open("sym.c", "int def first;\n\nint def second;\n");
    FakeDocument* plain = Open("notes.txt", "def nothing\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->ClientFor(doc) && module->ClientFor(doc)->IsReady(); }, 10000));
    QObject receiver;
    EXPECT_FALSE(CurrentSymbolSource()->RequestSymbols(plain, &receiver, [](const QVector<SourceSymbol>&) {}));
    QVector<SourceSymbol> got;
    bool answered = false;
    ASSERT_TRUE(CurrentSymbolSource()->RequestSymbols(doc, &receiver, [&](const QVector<SourceSymbol>& symbols) {
        got = symbols;
        answered = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].name, "first");
    EXPECT_EQ(got[0].kind, "function");
    EXPECT_EQ(got[0].line, 0);
    EXPECT_EQ(got[1].name, "local");
    EXPECT_EQ(got[1].container, "first");
    EXPECT_EQ(got[3].container, "second");
    EXPECT_EQ(got[3].line, 2);
    module.reset();
    EXPECT_EQ(CurrentSymbolSource(), nullptr);
}
