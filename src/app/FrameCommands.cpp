// The frame's commands: every command of the main frame, the document
// windows and the views is registered here once with its handler and its
// enable/check rule, its texts, default keys and icon. Feature modules
// register their own commands the same way when they attach.
#include "app/MainFrame.h"
#include "app/ChildFrame.h"
#include "app/DocumentIo.h"
#include "app/UpdateCheck.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// The commands the frame itself carries out for the text view's rows (the
// clipboard commands follow the focus, Undo also serves the hex view).
bool FrameOwnsViewCommand(int id)
{
    // Only rows that cover a single id are tested against this list, so a text view row spanning a
    // range is registered even when its first id is one of these five.
    return id == cmd::EditUndo || id == cmd::EditCut || id == cmd::EditCopy || id == cmd::EditPaste ||
           id == cmd::EditDelete;
}

} // namespace

// Each Add or AddRange returns a builder, and the chained calls attach to that one command its
// enable or check rule, menu text, help, default keys and theme icon name. The help strings hold
// two parts split by a newline. Handlers and rules are stored and called later, so whatever they
// capture by value must stay valid as long as the registry does. The reference to r is captured
// only by helpers that run inside this method.
void CMainFrame::RegisterCommands()
{
    CommandRegistry& r = registry;
    // Shared enable rule for commands that need at least one open document. It asks ActiveChild
    // each time it runs, so it follows the current tab.
    auto doc = [this] { return ActiveChild() != nullptr; };
    // Yields null when no document is active or the active document has no text view. Handlers and
    // rules that use it then do nothing or report the command disabled.
    auto activeText = [this]() -> CTextView* {
        CChildFrame* child = ActiveChild();
        return child ? child->TextView() : nullptr;
    };

    // ---- File ---------------------------------------------------------------
    r.Add(cmd::FileNew, [this] { NewDocument(); })
        .Text("&New").Help("Create a new document\nNew").Keys("Ctrl+N").Icon("document-new");
    r.Add(cmd::FileOpen, [this] { OpenDialog(); })
        .Text("&Open...").Help("Open an existing document\nOpen").Keys("Ctrl+O").Icon("document-open");
    // The active document is fetched once before the loop, and Documents builds a fresh list from
    // the tab strip. Documents that close during the loop therefore do not disturb the iteration.
    r.Add(cmd::FileCloseOther, [this] {
        CChildFrame* child = ActiveChild();
        for (CChildFrame* other : Documents())
            if (other != child)
                other->RequestClose();
    }).EnabledIf(doc)
        .Text("Close O&ther").Help("Close every document except the active one\nClose Other");
    r.Add(cmd::FileCloseAll, [this] { CloseAllDocuments(); }).EnabledIf(doc)
        .Text("Close A&ll").Help("Close all documents\nClose All").Keys("Ctrl+Shift+W");
    // Only modified documents are saved, but the command stays enabled whenever any document is
    // open, modified or not.
    r.Add(cmd::FileSaveAll, [this] {
        for (CChildFrame* d : Documents())
            if (d->IsModified())
                d->Save();
    }).EnabledIf(doc)
        .Text("Sa&ve All").Help("Save all modified documents\nSave All");
    // The close is queued, so this handler returns before the frame starts closing.
    r.Add(cmd::FileExit, [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); })
        .Text("E&xit").Help("Quit the application; prompts to save documents\nExit");

    // ---- Edit: the clipboard commands act on the focused widget -------------
    r.Add(cmd::EditUndo, [this] {
        // Undo ignores the keyboard focus and always goes to the active document's view. It is
        // disabled when that view reports nothing to undo.
        if (CChildFrame* child = ActiveChild(); child && child->View())
            child->View()->Undo();
    }).EnabledIf([this] {
        CChildFrame* child = ActiveChild();
        return child && child->View() && child->View()->CanUndo();
    })
        .Text("&Undo").Help("Undo the last action\nUndo").Keys("Ctrl+Z").Icon("edit-undo");
    // Registers Cut, Copy or Paste with one handler and one enable rule keyed by id, then hands
    // back the builder so the caller can chain the texts. Capturing r by reference holds because
    // this helper is only called within this method.
    auto clipboard = [this, &r](int id) {
        return r.Add(id, [this, id] { CopyPaste(id); }).EnabledIf([this, id] { return ClipboardCommandEnabled(id); });
    };
    clipboard(cmd::EditCut).Text("Cu&t").Help("Cut the selection and put it on the clipboard\nCut").Keys("Ctrl+X").Icon("edit-cut");
    clipboard(cmd::EditCopy).Text("&Copy").Help("Copy the selection and put it on the clipboard\nCopy").Keys("Ctrl+C").Icon("edit-copy");
    clipboard(cmd::EditPaste).Text("&Paste").Help("Insert the clipboard contents\nPaste").Keys("Ctrl+V").Icon("edit-paste");
    // A focused line edit takes precedence; otherwise the command goes to the active text view.
    // The enable rule below checks the same targets in the same order, so Delete is enabled only
    // when the widget it would act on has a selection.
    r.Add(cmd::EditDelete, [this, activeText] {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            edit->del();
        else if (CTextView* text = activeText())
            text->OnCommand(cmd::EditDelete);
    }).EnabledIf([activeText] {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            return edit->hasSelectedText();
        CTextView* text = activeText();
        return text && text->HasSelection();
    })
        .Text("&Delete").Help("Erase the selection\nDelete").Icon("edit-delete");

    // ---- View ---------------------------------------------------------------
    r.Add(cmd::ViewMenuBar, [this] { menuBar()->setVisible(menuBar()->isHidden()); })
        .CheckedIf([this] { return !menuBar()->isHidden(); })
        .Text("&Menu Bar").Help("Show or hide the menu bar\nMenu Bar").Checkable();
    // Visibility flips by asking isHidden, and the check rule reads the same property. The tick
    // therefore mirrors the bar's real state rather than a stored flag.
    r.Add(cmd::ViewToolBar, [this] { toolBar->setVisible(toolBar->isHidden()); })
        .CheckedIf([this] { return !toolBar->isHidden(); })
        .Text("Tool Bar").Help("Show or hide the tool bar\nTool Bar").Checkable();
    r.Add(cmd::ViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); })
        .CheckedIf([this] { return !statusBar()->isHidden(); })
        .Text("Status Bar").Help("Show or hide the status bar\nStatus Bar").Checkable();
    // Unlike the bars, Hide Title and Full Screen take their ticks from member flags.
    // ToggleHideTitle and ToggleFullScreen must keep titleHidden and fullScreen current.
    r.Add(cmd::ViewHideTitle, [this] { ToggleHideTitle(); }).CheckedIf([this] { return titleHidden; })
        .Text("&Hide Title").Help("Hide the window title\nHide Title").Keys("Shift+F11").Checkable();
    r.Add(cmd::ViewFullScreen, [this] { ToggleFullScreen(); }).CheckedIf([this] { return fullScreen; })
        .Text("&Full Screen").Help("Show the document over the whole screen\nFull Screen").Keys("F11").Icon("view-fullscreen").Checkable();
    // Opens the font button's drop-down menu, and does nothing while fontButton is null. This
    // command registers only help and an icon, no menu text.
    r.Add(cmd::SetFont, [this] {
        if (fontButton)
            fontButton->showMenu();
    })
        .Help("Choose the editor font\nSet Font").Icon("preferences-desktop-font");
    // Maps each id in the range to a preset number counted from 1: FontPresetFirst gives 1,
    // FontPresetFirst + 2 gives 3. The rule keeps every preset enabled and ticks the one whose
    // number equals fontPreset; the bool argument is ignored.
    r.AddRange(cmd::FontPresetFirst, cmd::FontPresetLast, [this](int id, bool) {
        SelectFontPreset(id - cmd::FontPresetFirst + 1);
    }).Rule([this](int id) { return CommandState{true, id - cmd::FontPresetFirst + 1 == fontPreset}; })
        .Checkable();

    // ---- Search and Tool ------------------------------------------------------
    r.Add(cmd::SearchMsdn, [this] { SearchDocumentation(); }).EnabledIf([activeText] { return activeText() != nullptr; })
        .Text("Search &Documentation").Help("Search the documentation for the word at the caret\nSearch Documentation").Keys("F1");
    // Takes the properties directory from the loaded language configuration, converted from the
    // local 8-bit encoding. With no configuration or an empty directory it falls back to the
    // settings' properties directory. It then opens root.properties there with encoding detection,
    // as a user request.
    r.Add(cmd::OpenLanguageConfig, [this] {
        QString dir = g_languageConfig ? QString::fromLocal8Bit(g_languageConfig->propertiesDirectory.c_str())
                                       : QString();
        if (dir.isEmpty())
            dir = Settings().Directory(AppSettings::PropertiesDir);
        OpenFile(dir + QStringLiteral("/root.properties"), EncodingDetect, true);
    })
        .Text("Open Main Language &Config File").Help("Open the main language configuration file\nOpen Main Language Config File");

    // ---- Window ---------------------------------------------------------------
    auto cycle = [this, &r, doc](int id) {
        // Wraps around the tab order. With three documents and the third active (index 2), Next
        // gives (2 + 1) % 3 = 0, and Previous from index 0 gives (0 - 1 + 3) % 3 = 2. The tab
        // index from IndexOf is used as a position in Documents, which matches only while every
        // tab carries a document.
        return r.Add(id, [this, id] {
            const QList<CChildFrame*> docs = Documents();
            if (docs.isEmpty())
                return;
            const int n = docs.size();
            const int index = IndexOf(ActiveChild());
            ActivateChild(docs[id == cmd::WindowNext ? (index + 1) % n : (index - 1 + n) % n]);
        }).EnabledIf(doc);
    };
    cycle(cmd::WindowNext).Text("&Next").Help("Activate the next document\nNext").Keys("Ctrl+Tab");
    cycle(cmd::WindowPrev).Text("&Previous").Help("Activate the previous document\nPrevious").Keys("Ctrl+Shift+Tab");
    // The flag is toggled first and then passed to setWindowFlag. Changing a top-level window's
    // flags in Qt hides it, so show brings it back.
    r.Add(cmd::AlwaysOnTop, [this] {
        alwaysOnTop = !alwaysOnTop;
        setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
        show();
    }).CheckedIf([this] { return alwaysOnTop; })
        .Text("Always on &Top").Help("Keep the window above all others\nAlways on Top").Checkable();
    r.Add(cmd::TogglePanel, [this] { TogglePanel(); })
        .Text("Toggle Panel").Help("Hide or show the panes\nToggle Panel").Keys("F8");
    // The panes: checked while the pane shows in its visible group.
    auto pane = [this, &r](int id) {
        // The handler form that takes the id and fromKey lets one lambda serve all six panes. The
        // rule splits the panes into two groups of three: ids up to PaneSymbol form group 0 and
        // the rest group 1, and (id - PaneFile) % 3 is the tab within the group. With the six ids
        // consecutive, PaneCommand (offset 3) is tab 0 of group 1 and PaneFind2 (offset 5) is tab
        // 2. A pane is ticked only while its group is visible and its tab is current.
        return r.Add(id, [this](int paneId, bool fromKey) { ShowPane(paneId, fromKey); }).CheckedIf([this, id] {
            const int g = id <= cmd::PaneSymbol ? 0 : 1;
            return PaneGroupVisible(g) && groupTabs[g]->currentIndex() == (id - cmd::PaneFile) % 3;
        });
    };
    pane(cmd::PaneFile).Text("&File").Help("Show or hide the File pane\nFile").Keys("Alt+1").Checkable();
    pane(cmd::PaneTemplate).Text("&Template").Help("Show or hide the Template pane\nTemplate").Keys("Alt+2").Checkable();
    pane(cmd::PaneSymbol).Text("&Symbol").Help("Show or hide the Symbol pane\nSymbol").Keys("Alt+3").Checkable();
    pane(cmd::PaneCommand).Text("&Command").Help("Show or hide the Command pane\nCommand").Keys("Alt+4").Checkable();
    pane(cmd::PaneFind1).Text("Find Result &1").Help("Show or hide the first Find Result pane\nFind Result 1").Keys("Alt+5").Checkable();
    pane(cmd::PaneFind2).Text("Find Result &2").Help("Show or hide the second Find Result pane\nFind Result 2").Keys("Alt+6").Checkable();
    // Cascade uses the MDI area's own layout, while both tile commands use TileDocuments, which
    // sizes only visible, non-minimised documents.
    r.Add(cmd::WindowCascade, [this] { mdiArea->cascadeSubWindows(); }).EnabledIf(doc)
        .Text("&Cascade").Help("Arrange the documents so they overlap\nCascade");
    r.Add(cmd::WindowTileHorizontal, [this] { TileDocuments(true); }).EnabledIf(doc)
        .Text("Tile &Horizontal").Help("Arrange the documents as non-overlapping tiles\nTile Horizontal");
    r.Add(cmd::WindowTileVertical, [this] { TileDocuments(false); }).EnabledIf(doc)
        .Text("Tile &Vertical").Help("Arrange the documents side by side\nTile Vertical");
    r.Add(cmd::WindowArrangeIcons, [this] {
        // The client keeps minimised documents in a row at its bottom edge.
        for (QMdiSubWindow* s : mdiArea->subWindowList())
            if (s->isMinimized())
                s->showMinimized();
    }).EnabledIf(doc)
        .Text("Arrange &Icons").Help("Arrange minimised documents\nArrange Icons");
    // The offset from WindowDocFirst is a position in Documents, so WindowDocFirst + 1 is the
    // second document, and value returns null past the end. The rule enables an entry only while a
    // document sits at that position, and ticks the active one.
    r.AddRange(cmd::WindowDocFirst, cmd::WindowDocLast, [this](int id, bool) {
        ActivateChild(Documents().value(id - cmd::WindowDocFirst));
    }).Rule([this](int id) {
        CChildFrame* child = Documents().value(id - cmd::WindowDocFirst);
        return CommandState{child != nullptr, child && child == ActiveChild()};
    })
        .Checkable();

    // ---- Help: addresses open in the desktop's browser -------------------------
    r.Add(cmd::HelpContents, [this] { OpenUrl(LoadUiString(str::HomePageAddress)); })
        .Text("&Contents").Help("Open the help pages\nHelp").Keys("Ctrl+F1").Icon("help-browser");
    // Opens the same address string as Contents.
    r.Add(cmd::HelpHomePage, [this] { OpenUrl(LoadUiString(str::HomePageAddress)); })
        .Text("Scrivlet &HomePage").Help("Open the Scrivlet home page\nHome Page");
    r.Add(cmd::HelpFeedback, [this] { OpenUrl(LoadUiString(str::FeedbackAddress)); })
        .Text("&Feedback and Support").Help("Send feedback or ask for support\nFeedback and Support");
    r.Add(cmd::HelpDonate, [this] { OpenUrl(DonationAddress()); })
        .Text("&Donate").Help("Support the development of Scrivlet\nDonate");
    r.Add(cmd::HelpCheckUpdate, [this] {
        // The updater shows its own window; when it cannot start, say so
        // rather than leave the click without an answer.
        if (!LaunchUpdater(false))
            SetStatusText(FormatUi(LoadUiString(str::UpdaterNotStarted), {update::UpdaterPath()}));
    })
        .Text("Check &Update").Help("Check for a newer version\nCheck Update");
    // The About dialog receives a callback that runs Check Update through OnCommand, so it goes
    // through the same registered handler.
    r.Add(cmd::HelpAbout, [this] { ui::AboutDialog(this, [this] { OnCommand(cmd::HelpCheckUpdate); }); })
        .Text("&About Scrivlet...").Help("Show the program version\nAbout");

    // ---- The document window's and the text view's commands --------------------
    CChildFrame::RegisterCommands(r, [this] { return ActiveChild(); });
    // Adds one registration for each row of the text view's table. Single-id rows for commands the
    // frame owns were registered above with their own handlers, so they are skipped.
    for (const CTextView::Command& c : CTextView::Commands()) {
        if (c.first == c.last && FrameOwnsViewCommand(c.first))
            continue;
        // The handler and rule keep a pointer to the table row, so the table returned by Commands
        // must outlive the registry's use of these lambdas.
        const CTextView::Command* row = &c;
        // The handler receives the actual id within the row's range, and runs nothing when no text
        // view is active.
        CommandRegistry::Builder b = r.AddRange(c.first, c.last, [row, activeText](int id, bool) {
            if (CTextView* text = activeText())
                row->run(*text, id);
        });
        b.Rule([row, activeText](int id) {
            CTextView* text = activeText();
            if (!text)
                return CommandState{false, false};
            // Without a text view the whole row is disabled and unticked. A row with no enabled
            // function counts as always enabled, and one with no checked function as never ticked.
            return CommandState{!row->enabled || row->enabled(*text, id), row->checked && row->checked(*text, id)};
        });
        // Texts, keys, icon and checkability come straight from the row's look, so the view's
        // table decides how the command appears.
        b.Text(c.look.text).Help(c.look.help).Keys(c.look.keys).Icon(c.look.icon).Checkable(c.look.checkable);
    }
}

// Decides in order of precedence: a focused line edit, then a focused editor widget that is not
// the active document's view, then the active document. For the first two targets Paste needs
// clipboardHasText and a writable widget. For every target Cut and Copy need a non-empty
// selection.
bool CMainFrame::ClipboardCommandEnabled(int id) const
{
    // A text field or a pane's editor with the focus takes the clipboard
    // commands; otherwise they act on the active document.
    QWidget* focus = QApplication::focusWidget();
    CChildFrame* child = ActiveChild();
    CDocView* view = child ? child->View() : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return id == cmd::EditPaste ? clipboardHasText && !edit->isReadOnly() : edit->hasSelectedText();
    auto* sci = qobject_cast<QsciScintillaBase*>(focus);
    // A focused editor counts here only when there is no document view or it differs from that
    // view's widget, so a pane's editor takes the clipboard commands.
    if (sci && (!view || sci != view->Widget())) {
        if (id == cmd::EditPaste)
            return clipboardHasText && !sci::Send(sci, QsciScintillaBase::SCI_GETREADONLY);
        // The selection is non-empty when its end lies past its start; for example, start 10 with
        // end 10 disables Cut and Copy.
        return sci::Send(sci, QsciScintillaBase::SCI_GETSELECTIONEND) > sci::Send(sci, QsciScintillaBase::SCI_GETSELECTIONSTART);
    }
    // For the active document, Paste needs only an open document and text on the clipboard; no
    // read-only check is made here.
    if (id == cmd::EditPaste)
        return child && clipboardHasText;
    return view && view->HasSelection();
}

// When horizontal is true, stacks the documents as full-width rows; otherwise places them side by
// side as full-height columns. Either way they fill the MDI area's viewport, and hidden or
// minimised documents are left where they are.
void CMainFrame::TileDocuments(bool horizontal)
{
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdiArea->subWindowList())
        if (s->isVisible() && !s->isMinimized())
            subs.append(s);
    if (subs.isEmpty())
        return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = subs.size();
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = subs[i];
        // A maximised document is restored first so that the tile's geometry takes effect.
        if (s->isMaximized())
            s->showNormal();
        if (horizontal) {
            // Integer division leaves a remainder, which the last tile absorbs. A 500-pixel-high
            // area with three documents gives rows of 166, 166 and 168 pixels at y = 0, 166 and
            // 332.
            const int h = area.height() / n;
            s->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            s->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

// Single entry point for running a command by id, also used by the host's RunCommand. It returns
// whatever the registry's Execute reports.
bool CMainFrame::OnCommand(int id, bool fromKey)
{
    return registry.Execute(id, fromKey);
}
