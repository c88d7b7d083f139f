// The frame's commands: every command of the main frame, the document
// windows and the views is registered here once with its handler and its
// enable/check rule. Feature modules register their own commands the same
// way when they attach. Texts, keys and icons come from the command table.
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
    return id == cmd::EditUndo || id == cmd::EditCut || id == cmd::EditCopy || id == cmd::EditPaste ||
           id == cmd::EditDelete;
}

} // namespace

void CMainFrame::RegisterCommands()
{
    CommandRegistry& r = registry;
    auto doc = [this] { return ActiveChild() != nullptr; };
    auto activeText = [this]() -> CTextView* {
        CChildFrame* child = ActiveChild();
        return child ? child->TextView() : nullptr;
    };

    // ---- File ---------------------------------------------------------------
    r.Add(cmd::FileNew, [this] { NewDocument(); });
    r.Add(cmd::FileOpen, [this] { OpenDialog(); });
    r.Add(cmd::FileCloseOther, [this] {
        CChildFrame* child = ActiveChild();
        for (CChildFrame* other : Documents())
            if (other != child)
                other->RequestClose();
    }).EnabledIf(doc);
    r.Add(cmd::FileCloseAll, [this] { CloseAllDocuments(); }).EnabledIf(doc);
    r.Add(cmd::FileSaveAll, [this] {
        for (CChildFrame* d : Documents())
            if (d->IsModified())
                d->Save();
    }).EnabledIf(doc);
    r.Add(cmd::FileExit, [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });

    // ---- Edit: the clipboard commands act on the focused widget -------------
    r.Add(cmd::EditUndo, [this] {
        if (CChildFrame* child = ActiveChild(); child && child->View())
            child->View()->Undo();
    }).EnabledIf([this] {
        CChildFrame* child = ActiveChild();
        return child && child->View() && child->View()->CanUndo();
    });
    for (int id : {cmd::EditCut, cmd::EditCopy, cmd::EditPaste})
        r.Add(id, [this, id] { CopyPaste(id); }).EnabledIf([this, id] { return ClipboardCommandEnabled(id); });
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
    });

    // ---- View ---------------------------------------------------------------
    r.Add(cmd::ViewMenuBar, [this] { menuBar()->setVisible(menuBar()->isHidden()); })
        .CheckedIf([this] { return !menuBar()->isHidden(); });
    r.Add(cmd::ViewToolBar, [this] { toolBar->setVisible(toolBar->isHidden()); })
        .CheckedIf([this] { return !toolBar->isHidden(); });
    r.Add(cmd::ViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); })
        .CheckedIf([this] { return !statusBar()->isHidden(); });
    r.Add(cmd::ViewHideTitle, [this] { ToggleHideTitle(); }).CheckedIf([this] { return titleHidden; });
    r.Add(cmd::ViewFullScreen, [this] { ToggleFullScreen(); }).CheckedIf([this] { return fullScreen; });
    r.Add(cmd::SetFont, [this] {
        if (fontButton)
            fontButton->showMenu();
    });
    r.AddRange(cmd::FontPresetFirst, cmd::FontPresetLast, [this](int id, bool) {
        SelectFontPreset(id - cmd::FontPresetFirst + 1);
    }).Rule([this](int id) { return CommandState{true, id - cmd::FontPresetFirst + 1 == fontPreset}; });

    // ---- Search and Tool ------------------------------------------------------
    r.Add(cmd::SearchMsdn, [this] { SearchDocumentation(); }).EnabledIf([activeText] { return activeText() != nullptr; });
    r.Add(cmd::OpenLanguageConfig, [this] {
        QString dir = g_languageConfig ? QString::fromLocal8Bit(g_languageConfig->propertiesDirectory.c_str())
                                       : QString();
        if (dir.isEmpty())
            dir = Settings().Directory(AppSettings::PropertiesDir);
        OpenFile(dir + QStringLiteral("/root.properties"), EncodingDetect, true);
    });

    // ---- Window ---------------------------------------------------------------
    for (int id : {cmd::WindowNext, cmd::WindowPrev})
        r.Add(id, [this, id] {
            const QList<CChildFrame*> docs = Documents();
            if (docs.isEmpty())
                return;
            const int n = docs.size();
            const int index = IndexOf(ActiveChild());
            ActivateChild(docs[id == cmd::WindowNext ? (index + 1) % n : (index - 1 + n) % n]);
        }).EnabledIf(doc);
    r.Add(cmd::AlwaysOnTop, [this] {
        alwaysOnTop = !alwaysOnTop;
        setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
        show();
    }).CheckedIf([this] { return alwaysOnTop; });
    r.Add(cmd::TogglePanel, [this] { TogglePanel(); });
    r.AddRange(cmd::PaneFile, cmd::PaneFind2, [this](int id, bool fromKey) { ShowPane(id, fromKey); })
        .Rule([this](int id) {
            const int g = id <= cmd::PaneSymbol ? 0 : 1;
            return CommandState{true, PaneGroupVisible(g) && groupTabs[g]->currentIndex() == (id - cmd::PaneFile) % 3};
        });
    r.Add(cmd::WindowCascade, [this] { mdiArea->cascadeSubWindows(); }).EnabledIf(doc);
    r.Add(cmd::WindowTileHorizontal, [this] { TileDocuments(true); }).EnabledIf(doc);
    r.Add(cmd::WindowTileVertical, [this] { TileDocuments(false); }).EnabledIf(doc);
    r.Add(cmd::WindowArrangeIcons, [this] {
        // The client keeps minimised documents in a row at its bottom edge.
        for (QMdiSubWindow* s : mdiArea->subWindowList())
            if (s->isMinimized())
                s->showMinimized();
    }).EnabledIf(doc);
    r.AddRange(cmd::WindowDocFirst, cmd::WindowDocLast, [this](int id, bool) {
        ActivateChild(Documents().value(id - cmd::WindowDocFirst));
    }).Rule([this](int id) {
        CChildFrame* child = Documents().value(id - cmd::WindowDocFirst);
        return CommandState{child != nullptr, child && child == ActiveChild()};
    });

    // ---- Help: addresses open in the desktop's browser -------------------------
    r.Add(cmd::HelpContents, [this] { OpenUrl(LoadUiString(str::HomePageAddress)); });
    r.Add(cmd::HelpHomePage, [this] { OpenUrl(LoadUiString(str::HomePageAddress)); });
    r.Add(cmd::HelpFeedback, [this] { OpenUrl(LoadUiString(str::FeedbackAddress)); });
    r.Add(cmd::HelpDonate, [this] { OpenUrl(DonationAddress()); });
    r.Add(cmd::HelpCheckUpdate, [this] {
        // The updater shows its own window; when it cannot start, say so
        // rather than leave the click without an answer.
        if (!LaunchUpdater(false))
            SetStatusText(FormatUi(LoadUiString(str::UpdaterNotStarted), {update::UpdaterPath()}));
    });
    r.Add(cmd::HelpAbout, [this] { ui::AboutDialog(this, [this] { OnCommand(cmd::HelpCheckUpdate); }); });

    // ---- The document window's and the text view's commands --------------------
    CChildFrame::RegisterCommands(r, [this] { return ActiveChild(); });
    for (const CTextView::Command& c : CTextView::Commands()) {
        if (c.first == c.last && FrameOwnsViewCommand(c.first))
            continue;
        const CTextView::Command* row = &c;
        r.AddRange(c.first, c.last, [row, activeText](int id, bool) {
            if (CTextView* text = activeText())
                row->run(*text, id);
        }).Rule([row, activeText](int id) {
            CTextView* text = activeText();
            if (!text)
                return CommandState{false, false};
            return CommandState{!row->enabled || row->enabled(*text, id), row->checked && row->checked(*text, id)};
        });
    }
}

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
    if (sci && (!view || sci != view->Widget())) {
        if (id == cmd::EditPaste)
            return clipboardHasText && !sci::Send(sci, QsciScintillaBase::SCI_GETREADONLY);
        return sci::Send(sci, QsciScintillaBase::SCI_GETSELECTIONEND) > sci::Send(sci, QsciScintillaBase::SCI_GETSELECTIONSTART);
    }
    if (id == cmd::EditPaste)
        return child && clipboardHasText;
    return view && view->HasSelection();
}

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
        if (s->isMaximized())
            s->showNormal();
        if (horizontal) {
            const int h = area.height() / n;
            s->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            s->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

bool CMainFrame::OnCommand(int id, bool fromKey)
{
    return registry.Execute(id, fromKey);
}
