// External tools: the stored table, the Tool menu, the three ways of running
// a tool, and the Command pane's commands, against the fake host.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/LineMarkers.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "platform/Paths.h"
#include "templates/Database.h"
#include "tools/ErrorList.h"
#include "tools/ToolsModule.h"
#include "tools_fixture.h"

namespace {

// The same tools table the stored-table tests create; Dir is its only column without NOT NULL, so
// a tool may have no folder at all.
const char kSchema[] =
    "CREATE TABLE tools(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(64) NOT NULL DEFAULT '',"
    " Command text NOT NULL DEFAULT '', Dir text, Shortcut text NOT NULL DEFAULT '',"
    " Filters text NOT NULL DEFAULT '', Flags INTEGER NOT NULL DEFAULT 0);";

// A program folder with scrivlet.db holding `tools`, a fake host, and the
// module with a plain bash in its pane.
struct ToolsFixture {
    // Holds scrivlet.db; the constructor points the program folder at it so no real database is
    // touched.
    QTemporaryDir programDir;
    // The scratch folder for test documents and the shell's start folder.
    QTemporaryDir work;
    FakeHost host;
    std::unique_ptr<ToolsModule> module;
    // The text of every message box the code under test shows, in order; answer is the button each
    // one returns.
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Counts runs of the FileReload command, which the handler registered in the constructor
    // increments.
    int reloads = 0;

    // rawDb: bytes to use as the database file instead of a fresh table.
    explicit ToolsFixture(const QVector<ToolRecord>& tools, const QByteArray& rawDb = QByteArray())
    {
        // Set before anything else, so that DatabasePath() below and the module resolve to the
        // temporary folder.
        paths::OverrideProgramDir(programDir.path());
        // Non-empty rawDb is written as it stands with no table, which is how the
        // unreadable-database test supplies 4096 bytes of 'z'.
        if (!rawDb.isEmpty()) {
            QFile bad(programDir.filePath("scrivlet.db"));
            bad.open(QIODevice::WriteOnly);
            bad.write(rawDb);
        } else {
            // sqlite3_open creates the file; the tools table starts empty.
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(programDir.filePath("scrivlet.db")).constData(), &db);
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        // Replaces every message box: records its text and returns answer, so a test picks the
        // button before the call that asks.
        ui::messageHook = [this](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        };
        // A built-in item present before the module loads, so menu tests can check that tools are
        // placed above it with a separator between.
        host.Menu(HostMenu::Tool)->addAction(QStringLiteral("&Locate File"));
        host.registry.Register(cmd::FileReload, [this](int, bool) { ++reloads; });
        // The tools are stored before the module is built, so the module finds them when it loads.
        if (!tools.isEmpty()) {
            DbConnection c;
            c.Open(DatabasePath());
            ToolStore(c.Handle()).WriteAll(tools);
        }
        ShellConfig shell;
        shell.program = QStringLiteral("/bin/bash");
        shell.userStartupFile = false;
        shell.startFolder = work.path() + QLatin1Char('/');
        // Built last, once the database, message hook and reload handler are in place.
        module = std::make_unique<ToolsModule>(host, nullptr, shell);
        // The shell waits for the pane to be shown; these tests talk to it
        // from the start.
        if (startShellNow)
            Pane()->StartShell();
    }
    // Static and inline so one test can switch it off for every fixture it makes; that test sets
    // it back to true at its end.
    static inline bool startShellNow = true;
    ~ToolsFixture()
    {
        // The module goes first, then the hook and the folder override, the reverse of the order
        // in which they were set up.
        module.reset();
        ui::messageHook = nullptr;
        paths::OverrideProgramDir(QString());
    }
    CCmdView* Pane() { return module->CommandView(); }
    bool PaneShows(const QString& text, int ms = 5000)
    {
        return WaitUntil([&] { return Pane()->ScreenText().contains(text); }, ms);
    }
    QStringList MenuTexts()
    {
        QStringList t;
        for (QAction* a : host.Menu(HostMenu::Tool)->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    }
    // Writes the file under the work folder, creating any parent folders a name such as
    // "sub/doc.txt" needs, then registers it with the fake host; the content defaults to "x\n".
    FakeDocument* Document(const QString& name, const QByteArray& text = "x\n")
    {
        const QString path = work.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        return host.AddDocument(path);
    }
};

// Arguments follow the record's fields; dir, filters and shortcut default to empty.
ToolRecord Tool(const QString& name, const QString& command, int flags, const QString& dir = QString(),
                const QString& filters = QString(), const QString& shortcut = QString())
{
    ToolRecord t;
    t.name = name;
    t.command = command;
    t.flags = flags;
    t.dir = dir;
    t.filters = filters;
    t.shortcut = shortcut;
    return t;
}

// A missing file gives an empty array, so waits that compare file contents simply keep polling
// until the file appears.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---- text helpers ----------------------------------------------------------------

TEST(ToolText, ShortcutColumn)
{
    // column is the stored text; accels is the parsed result, whose third field is the command id
    // passed as the second argument (650 here).
    struct Case { const char* column; QVector<ToolAccel> accels; };
    const Case cases[] = {
        {"", {}},
        {"9,1245193", {{9, 0, 650}, {9, 19, 650}}},
        {"65545,0,131081", {{9, 1, 650}}},           // a 0 ends the list
        {"65545,x,131081", {{9, 1, 650}}},           // so does a part that is no number
    };
    for (const Case& c : cases) {
        // The expected pairs fit value = second × 65536 + first: 65545 = 1 × 65536 + 9 gives {9,
        // 1}, and 1245193 = 19 × 65536 + 9 gives {9, 19}.
        EXPECT_EQ(ParseToolShortcuts(QString::fromLatin1(c.column), 650), c.accels) << c.column;
    }
    // Formatting reverses parsing: {25, 112} becomes 112 × 65536 + 25 = 7340057, and an empty list
    // gives an empty string.
    EXPECT_EQ(FormatToolShortcuts({{9, 1, 650}, {25, 112, 650}}), QStringLiteral("65545,7340057"));
    EXPECT_EQ(FormatToolShortcuts({}), QString());
}

TEST(ToolText, FiltersAndEnvironmentReferences)
{
    // Filters are separated by semicolons; the cases show that matching ignores case (MAIN.H with
    // *.h), a space after a semicolon is skipped, an empty filter matches any path, a pattern with
    // a slash matches the whole path, and *.c must match the whole name, so a.c.bak fails.
    struct Case { const char* path; const char* filters; bool match; };
    const Case cases[] = {
        {"/src/main.cpp", "*.c;*.h", false},
        {"/src/main.c", "*.c;*.h", true},
        {"/src/MAIN.H", "*.c; *.h", true},
        {"/src/main.cpp", "", true},
        {"/src/makefile", "make?ile", true},
        {"/src/sub/a.c", "/src/*/a.c", true},
        {"/src/a.c.bak", "*.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesToolFilters(QString::fromLatin1(c.path), QString::fromLatin1(c.filters)), c.match) << c.path << " " << c.filters;

    // Only a variable that is set gets replaced; an unset reference, a lone % and a percent sign
    // outside a reference stay as they are, and %%SV_TOOL_TEST%% keeps the outer percent signs.
    qputenv("SV_TOOL_TEST", "value");
    struct Env { const char* in; const char* out; };
    const Env envs[] = {
        {"%SV_TOOL_TEST%/x", "value/x"},
        {"a %SV_NOT_SET_ANYWHERE% b", "a %SV_NOT_SET_ANYWHERE% b"},
        {"100% and %SV_TOOL_TEST%", "100% and value"},
        {"%%SV_TOOL_TEST%%", "%value%"},
        {"50%", "50%"},
    };
    for (const Env& e : envs)
        EXPECT_EQ(ExpandEnvironmentRefs(QString::fromLatin1(e.in)), QString::fromLatin1(e.out)) << e.in;
}

// ---- the table and the menu --------------------------------------------------------

TEST(ToolsModule, MenuListsToolsAboveTheBuiltInItems)
{
    // The first tool's shortcut column "65545,131081" parses to keys {9, 1} and {9, 2}; the second
    // tool has no shortcut.
    ToolsFixture f({Tool("Bob's tool", "echo 'hi'", 5, "$(FILE_PATH)", "", "65545,131081"), Tool("Second", "ls", 1)});
    EXPECT_EQ(f.MenuTexts(), (QStringList{"Bob's tool", "Second", "-", "&Locate File"}));
    ASSERT_EQ(f.module->Tools().size(), 2);
    // Command ids count up from ToolFirst by position, so ToolFirst + 2 has no tool with two
    // stored and stays disabled.
    EXPECT_TRUE(f.host.Commands().State(cmd::ToolFirst + 1).enabled);
    EXPECT_FALSE(f.host.Commands().State(cmd::ToolFirst + 2).enabled);

    QVector<ToolAccel> accels;
    // Returns the number of tools; loading a second time leaves the menu the same, with no item
    // added twice.
    EXPECT_EQ(f.module->LoadToolMenu(&accels), 2);
    // Both accels carry cmd::ToolFirst because both belong to the first tool.
    EXPECT_EQ(accels, (QVector<ToolAccel>{{9, 1, cmd::ToolFirst}, {9, 2, cmd::ToolFirst}}));
    EXPECT_EQ(f.MenuTexts(), (QStringList{"Bob's tool", "Second", "-", "&Locate File"}));

    // The page's list round-trips quotes; applying it rebuilds the menu.
    QVector<ToolRecord> records = f.module->ReadToolRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, QStringLiteral("Bob's tool"));
    EXPECT_EQ(records[0].command, QStringLiteral("echo 'hi'"));
    // Swapping and dropping the last record leaves only "Second"; writing the records is expected
    // to rebuild the menu.
    std::swap(records[0], records[1]);
    records.removeLast();
    EXPECT_TRUE(f.module->WriteToolRecords(records));
    EXPECT_EQ(f.MenuTexts(), (QStringList{"Second", "-", "&Locate File"}));
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ToolsModule, ShortcutsAreStoredByToolName)
{
    ToolsFixture f({Tool("Bob's tool", "x", 1, "", "", "65545")});
    // An empty list leaves the stored 65545 in place instead of clearing it.
    EXPECT_TRUE(f.module->SaveToolShortcuts(cmd::ToolFirst, {}));   // empty: unchanged
    EXPECT_EQ(f.module->ToolShortcuts(), (QVector<ToolAccel>{{9, 1, cmd::ToolFirst}}));
    // Two keys are stored as "7340057,7405569": 112 × 65536 + 25 and 113 × 65536 + 1.
    EXPECT_TRUE(f.module->SaveToolShortcuts(cmd::ToolFirst, {{25, 112, cmd::ToolFirst}, {1, 113, cmd::ToolFirst}}));
    EXPECT_EQ(f.module->ReadToolRecords().value(0).shortcut, QStringLiteral("7340057,7405569"));
    // No tool sits at ToolFirst + 5, so there is nothing to store under.
    EXPECT_FALSE(f.module->SaveToolShortcuts(cmd::ToolFirst + 5, {{1, 1, 0}}));
}

TEST(ToolsModule, UnreadableDatabaseIsReportedAndLeavesNoTools)
{
    // 4096 bytes of 'z' are not a database: one message is expected, no tools load, and only the
    // built-in item stays in the menu.
    ToolsFixture f({}, QByteArray(4096, 'z'));
    EXPECT_EQ(f.messages, QStringList{"scrivlet.db is corrupted"});
    EXPECT_TRUE(f.module->Tools().isEmpty());
    EXPECT_EQ(f.MenuTexts(), QStringList{"&Locate File"});
}

// ---- running tools ----------------------------------------------------------------

TEST(ToolsModule, OpenFileConditionsAndTheSaveQuestion)
{
    const int inWindow = tool::RunInCommandWindow | tool::RequireOpenFile;
    ToolsFixture f({Tool("C only", "echo ran-'c'-tool", inWindow, "", "*.c;*.h"),
                    Tool("Any", "echo ran-any-$(FILE_BASE)", inWindow, "$(FILE_PATH)"),
                    Tool("Saver", "echo ran-'saver'", inWindow | tool::SaveBeforeRun)});
    // With no document open, a tool that requires one does nothing and asks nothing, which keeps
    // the message count at 0 for the check below.
    f.module->RunTool(cmd::ToolFirst + 1);   // no document: nothing
    FakeDocument* doc = f.Document("main.cpp");
    f.module->RunTool(cmd::ToolFirst);       // main.cpp is no C file
    doc->modified = true;

    // Cancel on the save question means no save and no run.
    f.answer = QMessageBox::Cancel;
    f.module->RunTool(cmd::ToolFirst + 1);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QStringLiteral("file '%1' had changed, save and execute command: 'Any'?").arg(doc->path));
    EXPECT_EQ(doc->saves, 0);

    // No runs the tool without saving; $(FILE_BASE) expands to "main" for main.cpp.
    f.answer = QMessageBox::No;
    f.module->RunTool(cmd::ToolFirst + 1);
    EXPECT_TRUE(f.PaneShows("ran-any-main"));
    EXPECT_EQ(doc->saves, 0);

    // SaveBeforeRun saves without asking, so the message count stays at the two earlier questions.
    f.module->RunTool(cmd::ToolFirst + 2);   // saved without a question
    EXPECT_TRUE(f.PaneShows("ran-saver"));
    EXPECT_EQ(doc->saves, 1);
    EXPECT_EQ(f.messages.size(), 2);
    EXPECT_FALSE(f.Pane()->ScreenText().contains("ran-c-tool"));
}

TEST(ToolsModule, CommandWindowAndBatchRunsChangeToTheFolder)
{
    // "$(file_path)" in lower case is expected to expand like $(FILE_PATH); the document's folder
    // name, with an apostrophe and a space, checks how the folder is quoted.
    ToolsFixture f({Tool("Here", "pwd; echo line-$(FILE_EXT)-'done'", tool::RunInCommandWindow | tool::ExpandCommandWindow, "$(file_path)"),
                    Tool("Batch", "echo batch-$(FILENAME) > out.txt", tool::RunAsBatch, "%SV_TOOL_DIR%"),
                    Tool("Empty", "%SV_TOOL_EMPTY%", tool::RunAsBatch)});
    FakeDocument* doc = f.Document("it's dir/a.txt");
    const QString folder = QFileInfo(doc->path).path();
    f.module->RunTool(cmd::ToolFirst);
    EXPECT_TRUE(f.PaneShows("line-txt-done"));
    EXPECT_EQ(f.host.shownPanes, QList<int>{cmd::PaneCommand});
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(f.Pane()->ShellFolder()).canonicalPath(), QDir(folder).canonicalPath());

    QTemporaryDir target;
    // The folder comes from an environment reference; the batch file is expected to start with a
    // quoted cd line followed by the command, with $(FILENAME) expanded to a.txt.
    qputenv("SV_TOOL_DIR", target.path().toUtf8());
    f.module->RunTool(cmd::ToolFirst + 1);
    const QString batch = ToolsModule::BatchFilePath();
    EXPECT_EQ(ReadAll(batch), "cd -- '" + target.path().toUtf8() + "'\necho batch-a.txt > out.txt");
    // The batch runs apart from this call, so the test polls for its output file.
    EXPECT_TRUE(WaitUntil([&] { return ReadAll(target.filePath("out.txt")) == "batch-a.txt\n"; }));

    // A command empty after expansion writes and types nothing.
    QFile::remove(batch);
    // The command expands to nothing, so no batch file may be written.
    qputenv("SV_TOOL_EMPTY", "");
    f.module->RunTool(cmd::ToolFirst + 2);
    EXPECT_FALSE(QFile::exists(batch));
}

TEST(ToolsModule, ProcessRunsInTheFolderAndReloadsTheDocument)
{
    // Touch writes its working folder to where.txt and appends to the document; with
    // ReloadAfterRun and WaitForExit, the reload happens without a question once it exits.
    ToolsFixture f({Tool("Touch", "pwd > where.txt; echo changed >> $(FILENAME)",
                         tool::RequireOpenFile | tool::ReloadAfterRun | tool::WaitForExit, "$(FILE_PATH)"),
                    Tool("Ask", "true", tool::WaitForExit, "$(FILE_PATH)"),
                    Tool("Nowhere", "touch made-anyway", 0, "/no/such/folder")});
    FakeDocument* doc = f.Document("sub/doc.txt");
    const QString folder = QFileInfo(doc->path).path();
    // The fake document does not watch the disk, so the test sets the flag a real frame would
    // raise after the write.
    doc->changedOnDisk = true;   // what the frame would see after the write
    f.module->RunTool(cmd::ToolFirst);
    ASSERT_TRUE(WaitUntil([&] { return f.reloads == 1; }));
    EXPECT_EQ(QDir(QString::fromUtf8(ReadAll(folder + "/where.txt")).trimmed()).canonicalPath(),
              QDir(folder).canonicalPath());
    EXPECT_TRUE(f.messages.isEmpty());

    // Without the reload flag the user is asked.
    f.answer = QMessageBox::No;
    // Ask has no ReloadAfterRun, so the user is asked; answer No leaves reloads at 1.
    f.module->RunTool(cmd::ToolFirst + 1);
    ASSERT_TRUE(WaitUntil([&] { return f.messages.size() == 1; }));
    EXPECT_TRUE(f.messages[0].contains("modified outside"));
    EXPECT_EQ(f.reloads, 1);

    // A missing folder: nothing runs and the status bar says why.
    f.module->RunTool(cmd::ToolFirst + 2);
    EXPECT_TRUE(WaitUntil([&] { return !f.host.status.isEmpty(); }));
    // The file must not appear in the current folder either, which rules out running the command
    // somewhere else when its folder is missing.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("made-anyway")));
}

TEST(ToolsModule, WaitingForAProcessKeepsTheEditorWorkingAndCanStopIt)
{
    // WaitForExit with a 60-second sleep: RunTool must return within 2 seconds, and the running
    // process is counted until it is stopped.
    ToolsFixture f({Tool("Slow", "sleep 60", tool::WaitForExit)});
    QElapsedTimer clock;
    clock.start();
    f.module->RunTool(cmd::ToolFirst);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(f.module->RunningProcesses(), 1);
    // The stop button is found by its object name in the host window.
    auto* stop = f.host.Window()->findChild<QPushButton*>("toolStopButton");
    ASSERT_NE(stop, nullptr);
    stop->click();
    EXPECT_TRUE(WaitUntil([&] { return f.module->RunningProcesses() == 0; }, 4000));
}

TEST(ToolsModule, ProcessOutputAppearsInTheCommandPane)
{
    // $(YEAR) is expected to expand to the current year.
    ToolsFixture f({Tool("Say", "echo from-the-$(YEAR)-process", 0)});
    f.module->RunTool(cmd::ToolFirst);
    EXPECT_TRUE(f.PaneShows(QStringLiteral("from-the-%1-process").arg(QDate::currentDate().year())));
}

// ---- the Command pane's commands --------------------------------------------------

TEST(ToolsModule, SwitchDirectoryAndOpenCommand)
{
    ToolsFixture f({});
    // With no document there is no folder to switch to, so the command is disabled.
    EXPECT_FALSE(f.host.Commands().State(cmd::SwitchCommandDirectory).enabled);
    FakeDocument* doc = f.Document("My Files/it's/x.txt");
    ASSERT_TRUE(f.host.Commands().Execute(cmd::SwitchCommandDirectory));
    const QString folder = QFileInfo(doc->path).path();
    EXPECT_TRUE(WaitUntil([&] { return QDir(f.Pane()->ShellFolder()).canonicalPath() == QDir(folder).canonicalPath(); }));
    EXPECT_EQ(f.host.shownPanes, QList<int>{cmd::PaneCommand});

    // Relative names resolve against the shell's current folder, which is now the document's
    // folder; a quoted name with a space counts as one name, and an absolute path is kept as it
    // is.
    f.module->TypeCommandLine(QStringLiteral(".open a.txt 'b c.txt' /abs/z.txt"));
    ASSERT_TRUE(WaitUntil([&] { return f.host.opened.size() == 3; }));
    EXPECT_EQ(f.host.opened, (QStringList{folder + "/a.txt", folder + "/b c.txt", "/abs/z.txt"}));
}

TEST(ToolsModule, TheTerminalAndItsShellWaitForThePaneOrATypedLine)
{
    // Turned off for all three fixtures below, so each one sees the pane before any shell has
    // started.
    ToolsFixture::startShellNow = false;
    const auto terminal = [](QWidget* holder) { return holder->findChild<CCmdView*>(); };
    {
        // Nothing of the terminal exists until the pane is on screen; then
        // the terminal is made after its first paint and its shell starts.
        ToolsFixture f({});
        QWidget* holder = f.host.PaneWidget(cmd::PaneCommand);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(terminal(holder), nullptr);
        holder->resize(400, 300);
        holder->show();
        // Both the terminal's creation and the shell's start happen later, through the event loop,
        // so the test waits for both.
        EXPECT_TRUE(WaitUntil([&] { return terminal(holder) && terminal(holder)->IsShellRunning(); }));
        EXPECT_EQ(f.Pane(), terminal(holder));
    }
    {
        ToolsFixture f({});
        // The fixture did not start the shell, so it is not running yet.
        EXPECT_FALSE(f.Pane()->IsShellRunning());
        // TypeCommandLine may return false at first; retrying until it returns true checks that a
        // typed line starts the shell.
        EXPECT_TRUE(WaitUntil([&] { return f.module->TypeCommandLine(QStringLiteral("echo lazy-'start'")); }));
        EXPECT_TRUE(f.PaneShows(QStringLiteral("lazy-start")));
    }
    {
        // Keys typed into the pane just opened, before its terminal exists,
        // reach the shell.
        ToolsFixture f({});
        QWidget* holder = f.host.PaneWidget(cmd::PaneCommand);
        holder->resize(400, 300);
        holder->show();
        holder->setFocus();
        ASSERT_EQ(terminal(holder), nullptr);
        // Through the window, as typed keys arrive: each goes to the widget
        // that has the keyboard focus at that moment.
        for (const char c : std::string("echo early-'keys'"))
            QTest::keyClick(holder->windowHandle(), c);
        QTest::keyClick(holder->windowHandle(), Qt::Key_Return);
        ASSERT_NE(terminal(holder), nullptr);
        EXPECT_TRUE(f.PaneShows(QStringLiteral("early-keys")));
    }
    ToolsFixture::startShellNow = true;
}

TEST(ToolsModule, ToolsAreNotTypedIntoARunningProgram)
{
    ToolsFixture f({Tool("Build", "echo built > out.txt", tool::RunInCommandWindow, "$(file_path)")});
    FakeDocument* doc = f.Document("src/main.c");
    const QString out = QFileInfo(doc->path).path() + "/out.txt";
    CCmdView* pane = f.Pane();
    // cat keeps the terminal, so the shell is no longer in the foreground when the tool runs.
    ASSERT_TRUE(WaitUntil([&] { return pane->TypeCommandLine(QStringLiteral("cat")); }));
    ASSERT_TRUE(WaitUntil([&] { return !pane->ShellInForeground(); }));

    // Asked; No runs nothing and types nothing into the program.
    f.answer = QMessageBox::No;
    // The question quotes the tool's command; No must run nothing and type nothing into cat.
    f.module->RunTool(cmd::ToolFirst);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("echo built")));
    // Yes runs the tool as a process of its own, in its folder.
    f.answer = QMessageBox::Yes;
    // Yes runs the tool as a separate process in the document's folder, not through the busy
    // terminal.
    f.module->RunTool(cmd::ToolFirst);
    EXPECT_TRUE(WaitUntil([&] { return ReadAll(out) == "built\n"; }));
    // F12 types no cd into the program either, and says why.
    ASSERT_TRUE(f.host.Commands().Execute(cmd::SwitchCommandDirectory));
    EXPECT_FALSE(f.host.status.isEmpty());

    // Ctrl+D gives cat end of input, so it exits and the shell gets the terminal back.
    QTest::keyClick(pane, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return pane->ShellInForeground(); }));
    ASSERT_TRUE(WaitUntil([&] { return pane->TypeCommandLine(QStringLiteral("echo sync-'after'")); }));
    ASSERT_TRUE(f.PaneShows(QStringLiteral("sync-after")));
    // Neither the tool's command nor a cd line was ever typed into cat.
    EXPECT_FALSE(pane->ScreenText().contains(QStringLiteral("echo built")));
    EXPECT_FALSE(pane->ScreenText().contains(QStringLiteral("cd --")));
}

// ---- places named by tool output ---------------------------------------------------

namespace {
long CaretLine(CTextView* view)
{
    return view->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, view->Send(QsciScintillaBase::SCI_GETCURRENTPOS));
}
// Zero-based column of the caret, so column 4 in tool output is expected as 3.
long CaretColumn(CTextView* view)
{
    return view->Send(QsciScintillaBase::SCI_GETCOLUMN, view->Send(QsciScintillaBase::SCI_GETCURRENTPOS));
}
} // namespace

TEST(ToolsModule, ErrorsOfAToolAreListedMarkedAndVisitedUntilTheNextRun)
{
    // The tool prints two real places, one missing file, a device and a
    // folder; only the real files are listed.
    ToolsFixture f({Tool("Build",
                         "printf 'a.c:3:4: error: one\\nsub/b.c:5: warning: two\\nmissing.c:1:1: error: gone\\n"
                         "/dev/zero:1:1: error: device\\nsub:1:1: error: folder\\n'",
                         tool::RunInCommandWindow, "$(file_path)"),
                    Tool("Clean", "echo clean", tool::RunInCommandWindow, "$(file_path)")});
    // Opening a.c in its text view gives the markers a document to be set on.
    FakeDocument* a = f.Document("a.c", "l1\nl2\n    l3 here\nl4\n");
    a->textView->OpenDocument(a->path, EncodingDetect);
    QFile b(f.work.filePath("sub/b.c"));
    QDir().mkpath(f.work.filePath("sub"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("1\n2\n3\n4\n5\n6\n");
    b.close();

    f.module->RunTool(cmd::ToolFirst);
    ErrorList* errors = f.module->Errors();
    // Only a.c and sub/b.c count; the missing file, the device and the folder are not listed.
    ASSERT_TRUE(WaitUntil([&] { return errors->Count() == 2; }));
    // "folder" is the last line printed, so once it shows, every line has been read and the count
    // of 2 is final.
    ASSERT_TRUE(f.PaneShows("folder"));
    EXPECT_EQ(errors->Count(), 2);
    // The open document is marked at once.
    EXPECT_EQ(LinesWithMarker(a->textView, linemarker::ToolError), std::vector<long>{2});

    // F7 goes to the first place: line and column.
    ASSERT_TRUE(f.host.Commands().Execute(cmd::NextError));
    EXPECT_EQ(f.host.active, a);
    EXPECT_EQ(CaretLine(a->textView), 2);
    EXPECT_EQ(CaretColumn(a->textView), 3);
    EXPECT_TRUE(f.host.status.contains("1") && f.host.status.contains("error: one")) << f.host.status.toStdString();
    // The next one opens the other file, which gets its mark as it loads.
    ASSERT_TRUE(f.host.Commands().Execute(cmd::NextError));
    // The opened path is compared after cleanPath, as the file is named through "sub/".
    ASSERT_EQ(f.host.opened.last(), QDir::cleanPath(f.work.filePath("sub/b.c")));
    CTextView* bView = f.host.active->TextView();
    EXPECT_EQ(CaretLine(bView), 4);
    EXPECT_EQ(LinesWithMarker(bView, linemarker::ToolError), std::vector<long>{4});
    // Past the last it wraps; Previous goes back.
    ASSERT_TRUE(f.host.Commands().Execute(cmd::NextError));
    EXPECT_EQ(f.host.active, a);
    ASSERT_TRUE(f.host.Commands().Execute(cmd::PreviousError));
    EXPECT_EQ(f.host.active->TextView(), bView);

    // The next run clears the list and every mark; with nothing listed the
    // keys say so.
    f.module->RunTool(cmd::ToolFirst + 1);
    // Running another tool empties the list at once and removes the marks from both views.
    EXPECT_EQ(errors->Count(), 0);
    EXPECT_TRUE(LinesWithMarker(a->textView, linemarker::ToolError).empty());
    EXPECT_TRUE(LinesWithMarker(bView, linemarker::ToolError).empty());
    f.host.status.clear();
    // With nothing listed, NextError only writes a status message.
    f.host.Commands().Execute(cmd::NextError);
    EXPECT_FALSE(f.host.status.isEmpty());
}

TEST(ToolsModule, DoubleClickOnAnOutputLineOpensThePlace)
{
    ToolsFixture f({});
    FakeDocument* a = f.Document("a.c", "x\ny\nz\n");
    a->textView->OpenDocument(a->path, EncodingDetect);
    CCmdView* pane = f.Pane();
    ASSERT_TRUE(WaitUntil([&] { return pane->ShellInForeground(); }));
    ASSERT_TRUE(pane->TypeCommandLine(QStringLiteral("printf 'a.c:2:1: error: typed by hand\\nnone.c:1:1: error: gone\\n'")));
    // The first screen row that starts with text, or -1 if none does.
    auto rowOf = [&](const QString& text) {
        for (int r = 0; r < pane->Rows(); ++r)
            if (pane->LineText(r).startsWith(text))
                return r;
        return -1;
    };
    // none.c is printed last, so once it shows, both lines are on screen.
    ASSERT_TRUE(WaitUntil([&] { return rowOf("none.c") >= 0; }));
    const int row = rowOf("a.c:2:1");
    ASSERT_GE(row, 0);
    // Assumes the rows share the widget's height equally; each click goes to the middle of its
    // row, 10 pixels from the left.
    const int cellH = pane->height() / pane->Rows();
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(10, row * cellH + cellH / 2));
    EXPECT_EQ(f.host.active, a);
    EXPECT_EQ(CaretLine(a->textView), 1);

    // A name that is no file says so and opens nothing.
    const int missing = rowOf("none.c");
    ASSERT_GE(missing, 0);
    // The number of opened files before the click, which a name that is not a file must leave
    // unchanged.
    const int opened = f.host.opened.size();
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(10, missing * cellH + cellH / 2));
    EXPECT_EQ(f.host.opened.size(), opened);
    EXPECT_TRUE(f.host.status.contains("none.c")) << f.host.status.toStdString();
}

TEST(ToolsModule, ProcessOutputWaitsWhileAProgramHasThePane)
{
    // Flags 0 runs the tool as its own process; its output names a.c, which is made the active
    // document below.
    ToolsFixture f({Tool("Check", "echo 'a.c:1:1: error: held-line'", 0, "$(file_path)")});
    FakeDocument* a = f.Document("a.c", "x\n");
    CCmdView* pane = f.Pane();
    ASSERT_TRUE(WaitUntil([&] { return pane->TypeCommandLine(QStringLiteral("cat")); }));
    ASSERT_TRUE(WaitUntil([&] { return !pane->ShellInForeground(); }));

    f.host.active = a;
    f.module->RunTool(cmd::ToolFirst);
    // Listed at once, but not written over the program's screen.
    ASSERT_TRUE(WaitUntil([&] { return f.module->Errors()->Count() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return f.module->RunningProcesses() == 0; }));
    // The process has exited but its output is held back while cat has the pane; the status bar
    // names the tool.
    EXPECT_GT(f.module->HeldOutputSize(), 0);
    EXPECT_FALSE(pane->ScreenText().contains("held-line"));
    EXPECT_TRUE(f.host.status.contains("Check")) << f.host.status.toStdString();

    // When the program ends, the held output appears.
    QTest::keyClick(pane, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(f.PaneShows("held-line"));
    EXPECT_EQ(f.module->HeldOutputSize(), 0);
}

