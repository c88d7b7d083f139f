/*
 * Connects the stored external tools to the editor. It builds the Tool menu from the tools table,
 * runs a chosen tool, and owns the Command pane's terminal view. `tools` holds one menu entry per
 * command, indexed by command minus ToolFirst, and LoadToolMenu refills it at start and after the
 * Tool page writes. A run reads the full row again and expands its command. It then types the
 * command into the pane, sources it from a batch file there, or starts it under /bin/sh in its own
 * process group. Output goes to the error list, and process output is held back while another
 * program owns the pane's terminal.
 */
#include "tools/ToolsModule.h"
#include "tools/ToolPage.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "host/LazyPane.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "platform/Paths.h"
#include "templates/Database.h"
#include "templates/Macros.h"
#include "tools/CmdView.h"
#include "tools/ErrorList.h"
#include "tools/ToolNames.h"

namespace {

// These English texts are passed with an id to TranslatedUiString.
const char kCorrupted[] = "scrivlet.db is corrupted";
// The first %s is the document's path and the second the tool's name, in the order RunTool passes
// them.
const char kSaveQuestion[] = "file '%s' had changed, save and execute command: '%s'?";
// Output of one run scanned for places through the pane, at most: a flood
// typed after the tool is not scanned forever.
constexpr qint64 kMaxPaneScan = 64ll << 20;
// Process output held while a program has the pane's terminal, at most (the
// newest is kept).
constexpr int kMaxHeldOutput = 4 << 20;

// Examples: "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" with no slash gives an empty
// string.
QString FolderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

ToolsModule::ToolsModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    // The arguments exclude the first one, the program itself.
    Init(ShellConfig::FromEnvironment(paths::ProgramDir(), QCoreApplication::arguments().mid(1)));
}

ToolsModule::ToolsModule(FrameHost& host, QObject* parent, const ShellConfig& shell) : QObject(parent), host(host)
{
    Init(shell);
}

ToolsModule::~ToolsModule()
{
    for (const QPointer<QProcess>& p : processes) {
        if (p) {
            // Disconnecting first keeps the finished and output handlers from reaching this module
            // while it is being destroyed.
            p->disconnect(this);
            // The negative pid signals the whole process group, which exists because StartProcess
            // runs setsid in the child.
            if (p->state() != QProcess::NotRunning)
                ::kill(-pid_t(p->processId()), SIGTERM);
        }
    }
}

void ToolsModule::Init(const ShellConfig& shell)
{
    // The connection, the error list and the pane must exist before LoadToolMenu, the output tap
    // and the command handlers use them.
    db = std::make_unique<DbConnection>();
    errors = new ErrorList(host, this);
    // The terminal (its fonts, its screen) is made just after the pane's
    // first paint or when a tool needs it; its shell and pseudo-terminal
    // start when the pane is first shown or a tool needs them. Keys typed
    // into the pane meanwhile reach the shell (LazyPane hands them over).
    pane = new LazyPane([this, shell] { return MakeView(shell); });
    pane->setObjectName(QStringLiteral("commandPaneHolder"));
    pane->setAccessibleName(QStringLiteral("Command"));
    heldTimer = new QTimer(this);
    // While output is held, this timer checks every 250 ms whether the shell has the terminal
    // again, and ShowHeldOutput then flushes.
    heldTimer->setInterval(250);
    connect(heldTimer, &QTimer::timeout, this, &ToolsModule::ShowHeldOutput);
    host.SetPaneWidget(cmd::PaneCommand, pane);
    // The Tool page of the options dialog edits this module's table.
    host.AddOptionPage(optionorder::Tool, [self = QPointer<ToolsModule>(this)](QWidget* parent) -> OptionPage* {
        return new CToolPage([self] { return self ? self->ReadToolRecords() : QVector<ToolRecord>(); },
                             [self](const QVector<ToolRecord>& list) { return self && self->WriteToolRecords(list); },
                             parent);
    });

    CommandRegistry& reg = host.Commands();
    reg.RegisterRange(
        cmd::ToolFirst, cmd::ToolLast, [this](int id, bool) { RunTool(id); },
        [this](int id) { return CommandState{id - cmd::ToolFirst < tools.size(), false}; });
    reg.Add(cmd::NextError, [this] { errors->Next(); })
        .Text("Ne&xt Error").Help("Go to the next place named by the last tool's output\nNext Error").Keys("F9");
    reg.Add(cmd::PreviousError, [this] { errors->Previous(); })
        .Text("P&revious Error").Help("Go to the previous place named by the last tool's output\nPrevious Error").Keys("Shift+F9");
    reg.Register(
        cmd::SwitchCommandDirectory, [this](int, bool) { SwitchCommandDirectory(); },
        [this](int) {
            DocumentWindow* doc = host.ActiveDocument();
            // Switching folders needs a saved document, since the folder comes from its path.
            return CommandState{doc && !doc->IsUntitled(), false};
        })
        .Text("&Switch Command Window Directory").Help("Change the command window to the file's folder\nSwitch Command Window Directory").Keys("F12");
    // Passing nullptr builds the menu without collecting shortcuts.
    LoadToolMenu(nullptr);
}

CCmdView* ToolsModule::MakeView(const ShellConfig& shell)
{
    // The pane's factory calls this once. Every signal and the output tap are wired before
    // anything can run in the terminal.
    view = new CCmdView(shell, nullptr, false);
    connect(view, &CCmdView::dotCommand, this, &ToolsModule::OnDotCommand);
    connect(view, &CCmdView::lineDoubleClicked, this, [this](const QString& text) {
        errors->Activate(text, view ? view->ShellFolder() : QString());
    });
    view->SetOutputTap([this](const char* bytes, size_t len) {
        // Pane bytes count only for runs typed into the pane. Process runs feed the error list
        // themselves.
        if (!scanningPane)
            return;
        paneBytesScanned += qint64(len);
        // After 64 MiB (67,108,864 bytes) from one run, scanning stops and the error list is
        // finished early.
        if (paneBytesScanned > kMaxPaneScan) {
            scanningPane = false;
            errors->Finish();
            return;
        }
        errors->Feed(bytes, len);
    });
    // A pane on screen gets its shell at once (this runs after the pane's
    // first paint, or because keys or a tool need the terminal now).
    OnFirstShow(view, [this] { EnsureShell(); });
    return view;
}

CCmdView* ToolsModule::View() const
{
    // Asks the pane to build its content, which is made by MakeView, the factory given in Init.
    if (!view && pane)
        pane->Ensure();
    return view;
}

// ---- the Tool menu -----------------------------------------------------------------

int ToolsModule::LoadToolMenu(QVector<ToolAccel>* accels)
{
    // Tool items and their separator are removed and deleted before the rebuild, so a reload does
    // not duplicate them.
    QMenu* menu = host.Menu(HostMenu::Tool);
    for (QAction* a : menuItems) {
        if (menu)
            menu->removeAction(a);
        delete a;
    }
    menuItems.clear();
    tools.clear();

    // The connection is closed and reopened on every rebuild. If the open fails, the menu and
    // `tools` stay empty and 0 is returned.
    db->Close();
    if (!db->Open(DatabasePath())) {
        ui::Message(host.Window(), QMessageBox::NoIcon, TranslatedUiString(2400, kCorrupted), QMessageBox::Ok);
        return 0;
    }
    int appended = 0;
    const QVector<ToolStore::MenuRow> rows = ToolStore(db->Handle()).MenuRows();
    for (const ToolStore::MenuRow& row : rows) {
        const int n = tools.size();
        // Rows beyond the command range get neither an item nor an entry.
        if (cmd::ToolFirst + n > cmd::ToolLast)
            break;
        const int id = cmd::ToolFirst + n;
        if (menu) {
            // Tool n goes before the item now at position n. For n = 0 a separator is first put
            // before the menu's original first item, and the tool goes above it. So tools 0, 1,
            // ... stay on top in table order, with the separator below them. On an empty menu,
            // value(0) is null and the insert appends.
            QAction* before = menu->actions().value(n);
            if (n == 0) {
                auto* sep = new QAction(menu);
                sep->setSeparator(true);
                menu->insertAction(menu->actions().value(0), sep);
                before = sep;
                menuItems.append(sep);
            }
            auto* item = new QAction(ShownToolName(row.name), menu);
            item->setData(id);
            item->setObjectName(QStringLiteral("tool%1").arg(n));
            // Going through host.RunCommand sends the click through the registered tool handler.
            connect(item, &QAction::triggered, this, [this, id] { host.RunCommand(id); });
            menu->insertAction(before, item);
            // Inserting before the last element keeps the separator last and the tools in menu
            // order.
            menuItems.insert(menuItems.size() - 1, item);
        }
        tools.append(row.entry);
        if (accels) {
            const QVector<ToolAccel> keys = ParseToolShortcuts(row.shortcut, id);
            accels->append(keys);
            // The return value counts only the accelerators appended here.
            appended += keys.size();
        }
    }
    emit host.Events().toolsChanged();
    return appended;
}

QVector<ToolAccel> ToolsModule::ToolShortcuts() const
{
    QVector<ToolAccel> out;
    int n = 0;
    // Rows are read afresh and matched by position: the n-th row gets command ToolFirst + n.
    for (const ToolStore::MenuRow& row : ToolStore(db->Handle()).MenuRows()) {
        // Rows past the current menu entries get no shortcuts.
        if (n >= tools.size())
            break;
        out.append(ParseToolShortcuts(row.shortcut, cmd::ToolFirst + n));
        ++n;
    }
    return out;
}

bool ToolsModule::SaveToolShortcuts(int command, const QVector<ToolAccel>& accels)
{
    const int index = command - cmd::ToolFirst;
    if (index < 0 || index >= tools.size())
        return false;
    // The tool's name is its menu text (without a shortcut hint after a tab).
    QString name;
    // The loop does not stop at the first match, so the last matching item supplies the name.
    for (QAction* a : menuItems)
        if (a->data().toInt() == command)
            name = a->text().section(QLatin1Char('\t'), 0, 0);
    // Falls back to the stored name, looked up by the entry's ID, when no menu item gave one.
    if (name.isEmpty()) {
        ToolRecord record;
        if (!ToolStore(db->Handle()).ReadTool(tools[index].id, &record))
            return false;
        name = record.name;
    }
    return ToolStore(db->Handle()).SaveShortcuts(name, accels);
}

QVector<ToolRecord> ToolsModule::ReadToolRecords() const
{
    return ToolStore(db->Handle()).ReadAll();
}

bool ToolsModule::WriteToolRecords(const QVector<ToolRecord>& records)
{
    // At most tool::kMaxTools (30) records are written; the rest are dropped.
    const bool ok = ToolStore(db->Handle()).WriteAll(records.mid(0, tool::kMaxTools));
    // The menu is rebuilt even on failure. WriteAll has then rolled back, so the menu matches the
    // unchanged table.
    LoadToolMenu(nullptr);
    return ok;
}

// ---- running a tool ------------------------------------------------------------------

bool ToolsModule::IsOpen(DocumentWindow* doc) const
{
    // A document captured when a process started may have been closed since, so the pointer is
    // checked against the open documents.
    return doc && host.Documents().contains(doc);
}

void ToolsModule::RunTool(int command)
{
    const int index = command - cmd::ToolFirst;
    if (index < 0 || index >= tools.size())
        return;
    ToolRecord tool;
    // The full row, with command, folder and name, is read again by ID on each run, not kept with
    // the menu entry.
    if (!ToolStore(db->Handle()).ReadTool(tools[index].id, &tool))
        return;

    DocumentWindow* bound = nullptr;
    if (tool.flags & tool::RequireOpenFile) {
        DocumentWindow* doc = host.ActiveDocument();
        // Without an active document, or with a filter the document fails, the tool silently does
        // not run.
        if (!doc)
            return;
        if (!tool.filters.trimmed().isEmpty()
            && (doc->IsUntitled() || !MatchesToolFilters(doc->FilePath(), tool.filters)))
            return;
        if (doc->IsModified()) {
            if (tool.flags & tool::SaveBeforeRun) {
                // With SaveBeforeRun there is no question. Answering No to the question runs the
                // tool on the file as last saved, and Cancel stops the run.
                doc->Save();   // a failure was reported; the tool still runs
            } else {
                const auto answer = ui::Message(host.Window(), QMessageBox::Warning,
                                                FormatUi(TranslatedUiString(2401, kSaveQuestion), {doc->FilePath(), tool.name}),
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                if (answer == QMessageBox::Cancel)
                    return;
                if (answer == QMessageBox::Yes)
                    doc->Save();
            }
        }
        bound = doc;
    }

    QString dir = tool.dir;
    // A Dir of "$(FILE_PATH)", in any case, becomes the active saved document's folder. It also
    // binds that document for the after-run check, even when RequireOpenFile is not set. Otherwise
    // dir stays as written.
    if (tool.hasDir && dir.trimmed().compare(QLatin1String("$(FILE_PATH)"), Qt::CaseInsensitive) == 0) {
        DocumentWindow* doc = host.ActiveDocument();
        if (doc && !doc->IsUntitled()) {
            dir = FolderOf(doc->FilePath());
            bound = doc;
        }
    }
    // Environment references are expanded first, then the host's macros.
    const QString expanded = ExpandMacros(ExpandEnvironmentRefs(tool.command), host);
    if (expanded.trimmed().isEmpty())
        return;   // nothing to run: no process, no line, no batch file
    // A NULL Dir passes an empty folder, so the pane's shell or the new process keeps its current
    // folder.
    RunExpanded(tool, expanded, tool.hasDir ? ExpandEnvironmentRefs(dir) : QString(), bound);
}

QString ToolsModule::BatchFilePath()
{
    // One file in the program folder, overwritten by every batch run.
    return QDir(paths::ProgramDir()).filePath(QStringLiteral("batch.sh"));
}

void ToolsModule::RunExpanded(const ToolRecord& tool, const QString& command, const QString& dir,
                              DocumentWindow* bound)
{
    // An empty folder means "stay where the shell is" rather than a cd that fails.
    const QString cdLine = dir.isEmpty() ? QString() : QStringLiteral("cd -- ") + Quote(dir);
    // RunAsBatch is checked before RunInCommandWindow, so a tool with both flags runs as a batch.
    if (tool.flags & tool::RunAsBatch) {
        // Truncate drops the previous run's lines.
        QFile batch(BatchFilePath());
        if (!batch.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            host.SetStatusText(FormatUi(TranslatedUiString(2402, "Cannot write %s: %s"), {batch.fileName(), batch.errorString()}));
            return;
        }
        if (!cdLine.isEmpty())
            batch.write(cdLine.toUtf8() + '\n');
        batch.write(command.toUtf8());
        batch.close();
        // The file is already written when a busy pane stops the run or hands the tool to
        // StartProcess.
        if (!CommandPaneFree(tool, command, dir, bound))
            return;
        StartErrorRun(dir, true);
        // Sourcing with "." runs the lines in the pane's own shell, so the cd stays in effect
        // afterwards.
        TypeCommandLine(QStringLiteral(". ") + Quote(batch.fileName()));
        if (tool.flags & tool::ExpandCommandWindow)
            ShowCommandPaneKeepingFocus();
        return;
    }
    if (tool.flags & tool::RunInCommandWindow) {
        if (!CommandPaneFree(tool, command, dir, bound))
            return;
        StartErrorRun(dir, true);
        // "&&": the command does not run in the wrong folder when cd fails.
        TypeCommandLine(cdLine.isEmpty() ? command : cdLine + QStringLiteral(" && ") + command);
        if (tool.flags & tool::ExpandCommandWindow)
            ShowCommandPaneKeepingFocus();
        return;
    }
    StartProcess(tool, command, dir, bound);
}

void ToolsModule::StartProcess(const ToolRecord& tool, const QString& command, const QString& dir,
                               DocumentWindow* bound)
{
    // The process is a child of this module, and `processes` keeps a QPointer to it, so the
    // destructor can still end its group.
    auto* process = new QProcess(this);
    process->setObjectName(QStringLiteral("toolProcess"));
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({QStringLiteral("-c"), command});
    if (!dir.isEmpty())
        process->setWorkingDirectory(dir);
    // Input is the null device, so the tool never waits on keyboard input.
    process->setStandardInputFile(QProcess::nullDevice());
    // Output comes through a pipe and is shown in the Command pane, as a
    // console program shares the editor's console, but never written over a
    // program that has the pane's terminal (see OnProcessOutput). The process
    // gets its own group so Stop ends all of it.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier([] { setsid(); });
    // Process runs leave scanningPane false, so the pane's tap ignores these bytes.
    // OnProcessOutput feeds them to the error list instead.
    StartErrorRun(dir.isEmpty() ? QDir::currentPath() : dir, false);
    const QString name = tool.name;
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process, name] { OnProcessOutput(name, process->readAllStandardOutput()); });

    const int flags = tool.flags;
    QPointer<QDialog> waitBox;
    if (flags & tool::WaitForExit) {
        waitBox = new QDialog(host.Window());
        waitBox->setObjectName(QStringLiteral("toolWaitDialog"));
        waitBox->setAccessibleName(QStringLiteral("Waiting for tool"));
        waitBox->setWindowTitle(LoadUiString(str::AppTitle));
        waitBox->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(waitBox);
        auto* label = new QLabel(FormatUi(TranslatedUiString(2403, "Waiting for \"%s\" to finish..."), {tool.name}), waitBox);
        label->setObjectName(QStringLiteral("toolWaitLabel"));
        label->setAccessibleName(label->text());
        auto* stop = new QPushButton(TranslatedUiString(2404, "&Stop"), waitBox);
        stop->setObjectName(QStringLiteral("toolStopButton"));
        stop->setAccessibleName(QStringLiteral("Stop"));
        layout->addWidget(label);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(stop);
        layout->addLayout(row);
        // The guard goes null once the finished handler has deleted the process, so Stop then does
        // nothing.
        QPointer<QProcess> guard(process);
        connect(stop, &QPushButton::clicked, waitBox, [guard] {
            if (!guard || guard->state() == QProcess::NotRunning)
                return;
            const pid_t pid = pid_t(guard->processId());
            ::kill(-pid, SIGTERM);
            // A group still running 2000 ms after SIGTERM gets SIGKILL. The guard is the timer's
            // context, so a deleted process cancels the timer.
            QTimer::singleShot(2000, guard, [guard, pid] {
                if (guard && guard->state() != QProcess::NotRunning)
                    ::kill(-pid, SIGKILL);
            });
        });
    }

    connect(process, &QProcess::errorOccurred, this, [this, process, waitBox](QProcess::ProcessError e) {
        // Only a failed start is handled here, because finished does not follow a failed start,
        // and the process must still be deleted.
        if (e != QProcess::FailedToStart)
            return;
        host.SetStatusText(FormatUi(TranslatedUiString(2405, "The tool could not be started: %s"), {process->errorString()}));
        if (waitBox)
            waitBox->close();
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [this, process, waitBox, flags, bound, name] {
        // Output still unread at exit is passed on before the error list is finished.
        OnProcessOutput(name, process->readAllStandardOutput());
        errors->Finish();
        if (waitBox)
            waitBox->close();
        process->deleteLater();
        // The bound document is passed only if it is still open.
        AfterProcess(flags, IsOpen(bound) ? bound : nullptr);
    });
    processes.append(process);
    process->start();
    // The dialog is shown only when the start succeeded. It is not modal, so the editor stays
    // usable while it is up.
    if (waitBox && process->state() != QProcess::NotRunning)
        waitBox->show();
}

int ToolsModule::RunningProcesses() const
{
    int n = 0;
    for (const QPointer<QProcess>& p : processes)
        if (p && p->state() != QProcess::NotRunning)
            ++n;
    return n;
}

void ToolsModule::AfterProcess(int flags, DocumentWindow* bound)
{
    // Nothing is checked without a bound, saved document.
    if (!bound || bound->IsUntitled())
        return;
    const QString path = bound->FilePath();
    // The document is activated first, so the reload command, which is given no document, reaches
    // it.
    auto reload = [&] {
        bound->Activate();
        host.RunCommand(cmd::FileReload);
    };
    if (!QFileInfo::exists(path)) {
        host.SetStatusText(FormatUi(LoadUiString(str::FileDoesNotExist), {path}));
        return;
    }
    if (!bound->FileChangedOnDisk())
        return;
    // Only a tool with both RequireOpenFile and ReloadAfterRun reloads without asking. Any other
    // changed file brings up a Yes/No question.
    if ((flags & tool::RequireOpenFile) && (flags & tool::ReloadAfterRun)) {
        reload();
        return;
    }
    if (ui::Message(host.Window(), QMessageBox::Question, FormatUi(LoadUiString(str::ModifiedOutside), {path}),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        reload();
}

QString ToolsModule::Quote(const QString& text) const
{
    CCmdView* v = View();
    // View() may create the terminal just to quote. Without a view, ShellQuote is used.
    return v ? v->QuoteForShell(text) : ShellQuote(text);
}

// ---- places named by tool output --------------------------------------------------------

void ToolsModule::StartErrorRun(const QString& folder, bool fromPane)
{
    // The base folder is the run's folder if one was given, else the pane shell's folder for pane
    // runs, else the editor's current folder.
    QString base = folder;
    if (base.isEmpty() && fromPane && View())
        base = view->ShellFolder();
    if (base.isEmpty())
        base = QDir::currentPath();
    errors->StartRun(base);
    scanningPane = fromPane;
    // The byte count restarts, so each run gets its own 64 MiB limit.
    paneBytesScanned = 0;
}

void ToolsModule::OnProcessOutput(const QString& toolName, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // The error list gets every byte, even bytes that are held back from the screen.
    errors->Feed(bytes.constData(), size_t(bytes.size()));
    if (!View())
        return;
    if (!view->IsShellRunning() || view->ShellInForeground()) {
        // Flushing earlier held output first keeps the pane's output in arrival order.
        ShowHeldOutput();
        view->ShowProgramOutput(bytes);
        return;
    }
    // A program has the terminal: its screen is not written over.
    if (heldOutput.isEmpty()) {
        heldFrom = toolName;
        host.SetStatusText(FormatUi(LoadUiString(str::ToolOutputHeld), {toolName}));
    }
    heldOutput.append(bytes);
    // Beyond 4 MiB the oldest bytes are dropped. Example: 4,194,304 held plus 10 new bytes removes
    // the first 10.
    if (heldOutput.size() > kMaxHeldOutput)
        heldOutput.remove(0, heldOutput.size() - kMaxHeldOutput);
    heldTimer->start();
}

void ToolsModule::ShowHeldOutput()
{
    if (heldOutput.isEmpty()) {
        heldTimer->stop();
        return;
    }
    // While a program still owns the terminal, the timer keeps running and the next tick tries
    // again.
    if (!View() || (view->IsShellRunning() && !view->ShellInForeground()))
        return;
    heldTimer->stop();
    const QByteArray title = FormatUi(LoadUiString(str::ToolOutputHeldTitle), {heldFrom}).toUtf8();
    QByteArray out;
    // Swapping leaves heldOutput empty, so the next held chunk starts a new title.
    out.swap(heldOutput);
    view->ShowProgramOutput("\n" + title + "\n" + out);
}

// ---- the Command pane ------------------------------------------------------------------

CCmdView* ToolsModule::CommandView() const
{
    return View();
}

void ToolsModule::EnsureShell()
{
    // The flag is never reset, so a failed start is not retried from here.
    if (!View() || view->IsShellRunning() || shellTried)
        return;
    // One try: a shell that ended is started again by the pane itself.
    shellTried = true;
    QString error;
    if (!view->StartShell(&error))
        view->FeedOutput(("\r\n" + error + "\r\n").toUtf8());
}

bool ToolsModule::TypeCommandLine(const QString& text)
{
    EnsureShell();
    // False when no view could be made or the view refused the line.
    return view && view->TypeCommandLine(text);
}

void ToolsModule::ShowCommandPane()
{
    host.ShowPane(cmd::PaneCommand, true);
}

void ToolsModule::ShowCommandPaneKeepingFocus()
{
    // The tool's output is shown, but keys stay where the user was typing
    // (a document): a number typed next must not become a shell command.
    QPointer<QWidget> before = QApplication::focusWidget();
    ShowCommandPane();
    // Focus goes back only if it was outside the pane; a user already typing in the pane keeps it
    // there.
    if (before && pane && before != pane.data() && !pane->isAncestorOf(before))
        before->setFocus(Qt::OtherFocusReason);
}

bool ToolsModule::CommandPaneFree(const ToolRecord& tool, const QString& command, const QString& dir,
                                  DocumentWindow* bound)
{
    // Tests `view` rather than View(), so this check does not create the terminal. With no view
    // yet or no running shell the pane counts as free, and TypeCommandLine starts the shell later.
    if (!view || !view->IsShellRunning() || view->ShellInForeground())
        return true;
    // A program (an editor, a pager, a build) has the terminal: typing would
    // hand the command to it. The user may run the tool on its own instead.
    if (ui::Message(host.Window(), QMessageBox::Question,
                    FormatUi(LoadUiString(str::CommandPaneBusyRunAlone), {command}),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        StartProcess(tool, command, dir, bound);
    // False in every busy case, even after running the tool alone, so the caller never types into
    // the busy terminal.
    return false;
}

void ToolsModule::SwitchCommandDirectory()
{
    DocumentWindow* doc = host.ActiveDocument();
    if (!doc || doc->IsUntitled())
        return;
    // A busy terminal gets no cd line, since the program holding it would receive the text.
    if (view && view->IsShellRunning() && !view->ShellInForeground()) {
        host.SetStatusText(LoadUiString(str::CommandPaneBusy));
        return;
    }
    TypeCommandLine(QStringLiteral("cd -- ") + Quote(FolderOf(doc->FilePath())));
    ShowCommandPane();
}

void ToolsModule::OnDotCommand(const DotCommand& command)
{
    // Only ".open" is acted on, whatever its case.
    if (command.word.compare(QLatin1String(".open"), Qt::CaseInsensitive) != 0)
        return;   // ".about" was answered in the pane; other words are ignored
    const QDir base(command.folder.isEmpty() ? QDir::currentPath() : command.folder);
    for (const QString& arg : command.args) {
        if (arg.trimmed().isEmpty())
            continue;
        // Relative names resolve against the shell's folder if the pane reported one, else the
        // current folder. cleanPath removes "." and ".." parts.
        host.OpenFile(QDir::cleanPath(base.absoluteFilePath(arg)));
    }
}
