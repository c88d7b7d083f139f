#pragma once
// External tools and the Command pane.
//
// The module puts the terminal (CCmdView) into the Command pane, fills the
// top of the Tool menu with the tools of scrivlet.db, runs them (commands
// ToolFirst..ToolLast), and handles Switch Command Window Directory and the
// pane's ".open" command.
//
// A tool runs in one of three ways:
//  - typed into the Command pane: "cd -- '<dir>' && <command>";
//  - as a batch file: batch.sh in the program folder holds the cd line and
//    the command, and ". '<path>'" is typed into the pane, so the shell runs
//    it as its own lines (a cd in it stays in effect, as typed lines do);
//  - as a process: /bin/sh -c <command> in <dir>, its output going to the
//    Command pane's terminal. A tool that waits for its process shows a
//    small window with a Stop button; the editor keeps working meanwhile.
// A process's output goes through a pipe into the pane. While a program
// other than the shell has the pane's terminal (vim, less, a build), that
// output is held and shown when the shell has the terminal again: writing it
// then would scribble over the program's screen. The status bar says so.
// After a process run the document the tool ran for is checked for changes
// on disk (reloaded at once when the tool says so, otherwise the user is
// asked).
//
// Every run's output is scanned for places ("file:line:col: message" and
// the other forms of ErrorScanner.h): Next Error / Previous Error and a
// double click on an output line go there, and the lines are marked in the
// documents' margins until the next run (ErrorList.h).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

#include "tools/ToolStore.h"

class CCmdView;
class ErrorList;
class LazyPane;
class QTimer;
class DbConnection;
class DocumentWindow;
class FrameHost;
class QAction;
class QProcess;
struct DotCommand;
struct ShellConfig;

class ToolsModule : public QObject {
    Q_OBJECT
public:
    // shell: how the pane's shell starts; by default from the environment and
    // the editor's command line.
    ToolsModule(FrameHost& host, QObject* parent);
    ToolsModule(FrameHost& host, QObject* parent, const ShellConfig& shell);
    ~ToolsModule() override;

    // Rebuilds the tool items of the Tool menu and the tool list from the
    // database (reopened). With `accels`, appends one accelerator per stored
    // shortcut and returns how many were appended. An unreadable database is
    // reported ("scrivlet.db is corrupted") and leaves no tools.
    int LoadToolMenu(QVector<ToolAccel>* accels = nullptr);
    // Runs tool command ToolFirst + i.
    void RunTool(int command);
    // Stores the shortcuts of tool command `command` under the tool's menu
    // name. An empty list changes nothing. False when the statement failed
    // (reported) or the command is no tool.
    bool SaveToolShortcuts(int command, const QVector<ToolAccel>& accels);
    // The accelerators of all tools as stored now (for the key map).
    QVector<ToolAccel> ToolShortcuts() const;

    // The tool page's list and its Apply (the menu is rebuilt).
    QVector<ToolRecord> ReadToolRecords() const;
    bool WriteToolRecords(const QVector<ToolRecord>& tools);

    // Hands a line to the shell as if typed; false without a shell.
    bool TypeCommandLine(const QString& text);
    // False when a program other than the shell has the Command pane's
    // terminal; the user was asked and the tool may have run on its own.
    bool CommandPaneFree(const ToolRecord& tool, const QString& command, const QString& dir, DocumentWindow* bound);
    void ShowCommandPaneKeepingFocus();
    // Switch Command Window Directory for the active document.
    void SwitchCommandDirectory();

    const QVector<ToolEntry>& Tools() const { return tools; }
    ErrorList* Errors() const { return errors; }
    // Bytes of tool output held while a program has the pane's terminal.
    int HeldOutputSize() const { return int(heldOutput.size()); }
    // The Command pane's terminal, made now when it does not exist yet.
    CCmdView* CommandView() const;
    // The file the batch mode writes.
    static QString BatchFilePath();
    // Tool processes still running.
    int RunningProcesses() const;

private:
    // The shell starts when the Command pane is first shown or a tool first
    // needs the terminal, not at start-up.
    void EnsureShell();
    void Init(const ShellConfig& shell);
    // The terminal, made and wired up (the pane's factory).
    CCmdView* MakeView(const ShellConfig& shell);
    // The terminal, made now when it does not exist yet.
    CCmdView* View() const;
    void RunExpanded(const ToolRecord& tool, const QString& command, const QString& dir,
                     DocumentWindow* bound);
    void StartProcess(const ToolRecord& tool, const QString& command, const QString& dir,
                      DocumentWindow* bound);
    void AfterProcess(int flags, DocumentWindow* bound);
    void OnDotCommand(const DotCommand& command);
    void ShowCommandPane();
    bool IsOpen(DocumentWindow* doc) const;
    // `text` quoted for the Command pane's shell.
    QString Quote(const QString& text) const;
    // A new run whose output is scanned for places; `fromPane`: the output
    // comes through the pane's terminal rather than a process's pipe.
    void StartErrorRun(const QString& folder, bool fromPane);
    void OnProcessOutput(const QString& toolName, const QByteArray& bytes);
    void ShowHeldOutput();

    FrameHost& host;
    QPointer<LazyPane> pane;         // the Command pane; holds the terminal once made
    QPointer<CCmdView> view;
    bool shellTried = false;
    std::unique_ptr<DbConnection> db;
    QVector<ToolEntry> tools;
    QVector<QAction*> menuItems;     // tool items and the separator after them
    QVector<QPointer<QProcess>> processes;
    ErrorList* errors = nullptr;
    bool scanningPane = false;       // the pane's output belongs to the current run
    qint64 paneBytesScanned = 0;
    QByteArray heldOutput;           // process output waiting for the shell's terminal
    QString heldFrom;                // the tool it came from
    QTimer* heldTimer = nullptr;
};
