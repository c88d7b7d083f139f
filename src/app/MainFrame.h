#pragma once
// The program's one top-level window: menus, toolbar, status bar, the MDI
// document area with its tab strip, the two pane groups, and command routing
// through the registry. Its parts live in files by concern: MainFrame.cpp
// (construction, opening and closing documents, start-up and shutdown),
// FrameCommands.cpp (the commands it registers), FrameMenus.cpp (actions,
// menus, toolbar, key table), FrameDocuments.cpp (MDI client and tab strip),
// FramePanes.cpp (pane groups), FrameStatus.cpp (status bar),
// FrameWindow.cpp (title, full screen, tray icon, font presets, drops) and
// FrameLayout.cpp (the layout kept across restarts).
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include "host/CommandRegistry.h"
#include "host/DocumentEvents.h"
#include "host/Menus.h"
#include "editor/TextEncoding.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTimer;
class QSystemTrayIcon;
class CChildFrame;
class FrameHost;
class OptionPage;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // ---- documents -------------------------------------------------------
    CChildFrame* ActiveChild() const;
    // Open document windows in tab order.
    QList<CChildFrame*> Documents() const;
    int IndexOf(const CChildFrame* child) const;
    void ActivateChild(CChildFrame* child);
    // Opens a file (request 0-6) or brings forward the window that already
    // shows it. Null when the file cannot be read.
    CChildFrame* OpenFile(const QString& path, int request = EncodingDetect, bool addToRecent = true);
    // A new untitled text document.
    CChildFrame* NewDocument();
    // A new, empty document for a file that does not exist yet: it carries
    // the path (language from the name, the default encoding) and the first
    // save creates the file. A window that already shows the path is
    // brought forward instead.
    CChildFrame* NewDocumentForPath(const QString& path);
    // A file over 50 MiB whose head (its first 64 KiB) looks like text opens
    // as text when the LargeTextFiles setting says so or the user answers
    // Yes (asked only when `ask`); binary files and files over the text
    // view's limit never do.
    bool OpenLargeAsText(const QString& path, qint64 size, const QByteArray& head, bool ask);
    // Length of the file's longest line in whole megabytes (at least 1).
    static int LongestLineMb(const QString& path);
    // Files dropped on the frame, in order; a folder ends the list.
    void OpenDroppedFiles(const QStringList& paths);
    // Opens the files named by a command line (arguments, the program path
    // first). An empty base directory means the current directory; an empty
    // list means this process's own arguments.
    void ProcessCommandLine(const QString& baseDirectory, const QStringList& arguments);
    // A second start handed its directory and arguments over.
    void OnHandOver(const QString& directory, const QStringList& arguments);

    // Save-modified question over all modified documents.
    enum SaveAnswer { Saved, SaveNothing, Cancelled };
    SaveAnswer AskSaveModified(bool allowCancel = true);
    // Close All (105): ask, write the session, close every document.
    bool CloseAllDocuments();

    // ---- commands and state ---------------------------------------------
    // Runs a command through the registry, as a menu click (fromKey false)
    // or a shortcut does; false when it is not registered or disabled.
    bool OnCommand(int id, bool fromKey = false);
    // Applies the rules to every item of a menu (and its submenus).
    void UpdateMenu(QMenu* menu);
    // Applies the rules to the toolbar buttons (runs while idle).
    void UpdateToolbar();
    QAction* Action(int id) const { return actions.value(id); }
    // The menus, for modules that fill parts of them (recent files, tools).
    const MainMenus& Menus() const { return menus; }
    // Re-reads the tab strip options (EditorMask bits 4 and 5).
    void ApplyTabStripOptions();
    // Replaces the shortcut table (key map); menus show the keys after a tab.
    void SetKeyTable(const QVector<KeyBinding>& table);
    // The table in use; a rebuild the modules' registrations asked for is
    // made first.
    const QVector<KeyBinding>& KeyTable() const;

    // ---- status bar ------------------------------------------------------
    void SetStatusText(const QString& text);
    QString StatusText(int part) const;
    // Refreshes parts 1 to 4 from the active view (all emptied without one).
    void UpdateStatus();

    // ---- panes -----------------------------------------------------------
    // Dock commands 804-809: show, bring forward or hide a pane group.
    void ShowPane(int paneCommand, bool fromKey);
    // Puts a module's widget into pane 804-809 (replacing the placeholder).
    void SetPaneWidget(int paneCommand, QWidget* widget);
    QWidget* PaneWidget(int paneCommand) const;
    QDockWidget* PaneGroup(int group) const { return groups[group]; }
    QTabWidget* PaneTabs(int group) const { return groupTabs[group]; }
    bool PaneGroupVisible(int group) const;

    // ---- fonts -----------------------------------------------------------
    int CurrentFontPreset() const { return fontPreset; }
    const QFont& PresetFont() const { return presetFont; }
    // Measured when first asked: loading the font to measure it is not
    // start-up work while no document shows it.
    int PresetCharWidth() const { MeasurePresetFont(); return presetCharWidth; }
    int PresetLineHeight() const { MeasurePresetFont(); return presetLineHeight; }
    void SelectFontPreset(int preset);
    // The items of the "Set Font" drop-down: preset number and text.
    QList<QPair<int, QString>> FontPresetItems() const;

    // Notification-area icon (EditorMask bit 24): removed, then added again
    // when on. While it is on, minimising hides the window.
    void SetTrayIcon(bool on);
    bool HasTrayIcon() const { return trayIcon != nullptr; }

    // Shared fonts made at start-up: the GUI font (file and template panes)
    // and a 9-point fixed-width font (find result panes).
    const QFont& GuiFont() const { return guiFont; }
    const QFont& ResultPaneFont() const { return resultPaneFont; }

    // ---- start-up --------------------------------------------------------
    // Remembers the start directory and arguments, then queues the deferred
    // start-up steps.
    void BeginStartup(const QString& startDirectory, const QStringList& arguments);
    bool startingUp = false;

    // Window layout in "UISTATE": pane groups (side, size, active pane) and
    // the window's normal rectangle and show state (FrameLayout.cpp).
    void RestoreLayout();
    void SaveLayout();
    // A pane group's size across the dock (width at the left or right side,
    // height at the top or bottom): the current one while it is visible, the
    // last visible one while it is hidden.
    int GroupSize(int group) const;

    // ---- module host ------------------------------------------------------
    // What feature modules see of the frame (FrameHost.h); created with the
    // frame, valid until it is destroyed.
    FrameHost& Host() { return *host; }
    DocumentEvents& Events() { return *events; }
    CommandRegistry& Commands() { return registry; }
    // Single answers given by modules (set once; empty until then).
    std::function<QString()> filePaneFolder;
    std::function<void()> saveSessionProvider, restoreSessionProvider;
    QList<QPair<int, std::function<OptionPage*(QWidget*)>>> optionPages;

    // Formats a size for the status bar: "1'234 Bytes", "1.50 KB", ...
    static QString FormatSizeText(qint64 size, const QLocale& locale);

    // Escape in a document window: leave the window modes, hide the find
    // group, focus the document.
    void OnEscapeInDocument();

    // Called by a document window that accepted its close.
    void OnChildClosed(CChildFrame* child);

    // The session provider's write, unless bit 25 says not to remember files.
    void SaveSessionIfWanted();
    // The desktop session ends or the process must terminate: write the
    // session and layout, let modules keep modified documents' text, and
    // leave without asking. The documents are not closed (nothing is lost).
    void EndSessionWithoutAsking();

signals:
    void activeDocumentChanged(CChildFrame* child);
    void fontPresetChanged(const QFont& font);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private slots:
    void OnStartupMessage();
    void OnSubWindowActivated(QMdiSubWindow* sub);
    void OnTabCurrentChanged(int index);
    void OnTabChanged(CChildFrame* child);

private:
    // Every command of the frame, the document windows and the views
    // (FrameCommands.cpp).
    void RegisterCommands();
    bool ClipboardCommandEnabled(int id) const;
    void TileDocuments(bool horizontal);
    QAction* MakeAction(int id, const QString& text);
    // A registration gave or changed how commands first..last present
    // themselves: their items and, while it is the built-in one, the key table.
    void OnCommandPresented(int first, int last);
    bool keyTableReplaced = false;
    // Registrations that bring keys ask for one rebuild of the built-in key
    // table, made on the next turn of the event loop (or when the table is
    // asked for, or when start-up begins), not one per registration.
    bool keyTablePending = false;
    // The built-in table lags behind the registrations (made again when asked).
    bool keyTableStale = false;
    void ScheduleKeyTable();
    void FlushKeyTable();
    void RefreshKeyTable();
    void BuildToolbar();
    void BuildStatusBar();
    void BuildPaneGroups();
    void RebuildWindowMenu();
    void HideMdiControls();
    void RebuildLanguageMenu();
    void ApplyKeyTable();
    void ApplyFontPreset(int preset);
    void OpenDialog();
    void CopyPaste(int id);
    void SearchDocumentation();
    void ToggleHideTitle();
    void ToggleFullScreen();
    void TogglePanel();
    CChildFrame* CreateChild(const QString& path, bool hex);
    void SetDocumentButtons(bool enabled);
    QIcon CommandIcon(int id) const;
    // A toolbar button's picture, made again only when its command names
    // another icon than the one it shows.
    void SetToolbarIcon(QAction* action, int id);
    QHash<int, QString> toolbarIconNames;
    void OpenUrl(const QString& url);

    QMdiArea* mdiArea = nullptr;
    QWidget* docArea = nullptr;
    QTabBar* tabBar = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* fontButton = nullptr;
    QMenu* fontMenu = nullptr;
    QMenu* tabMenu = nullptr;
    QMenu* barMenu = nullptr;
    QLabel* parts[5] = {};
    QDockWidget* groups[2] = {};
    QTabWidget* groupTabs[2] = {};
    QTimer* idleTimer = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* trayMenu = nullptr;
    MainMenus menus;
    QHash<int, QAction*> actions;
    QList<QAction*> keyActions;
    QVector<KeyBinding> keyTable;
    CommandRegistry registry;
    DocumentEvents* events = nullptr;
    std::unique_ptr<FrameHost> host;
    QIcon tabIcons[3];
    QPointer<CChildFrame> lastActive;

    QString startDirectory;
    QStringList startArguments;
    bool titleHidden = false;
    bool fullScreen = false;
    QRect fullScreenRestore;
    bool fullScreenWasMaximised = false;
    bool fullScreenBarVisible[5] = {};
    bool alwaysOnTop = false;
    bool panelsToggledOff = false;
    bool panelWasVisible[2] = {false, false};
    int lastGroupSize[2] = {0, 0};
    void RememberGroupSize(int group);
    // Shows a hidden group at its previous side with its last size.
    void ShowGroup(int group);
    bool closingAll = false;
    bool endingSession = false;
    bool clipboardHasText = false;

    QFont guiFont;
    QFont resultPaneFont;
    int fontPreset = 1;
    QFont presetFont;
    void MeasurePresetFont() const;
    mutable int presetCharWidth = -1;   // -1: not measured since the preset changed
    mutable int presetLineHeight = -1;
};
