/*
 * Answers each FrameHost call by forwarding it to the main frame held by reference, so modules
 * reach documents, panes, menus, keys, commands and fonts without seeing CMainFrame. Document
 * lists are copied into base-class pointers in tab order, and the menu lookup maps each HostMenu
 * value to a member of the frame's menu set. The registration calls write straight into the
 * frame's provider slots and its option page list. The file pane folder and the session save
 * provider may each be set only once, and a second call throws std::logic_error. Option pages
 * accumulate, sorted by their order.
 */
#include "app/FrameHostImpl.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>
#include <stdexcept>

QWidget* FrameHostImpl::Window() { return &frame; }

DocumentWindow* FrameHostImpl::ActiveDocument() const { return frame.ActiveChild(); }

CTextView* FrameHostImpl::ActiveTextView() const
{
    CChildFrame* child = frame.ActiveChild();
    return child ? child->TextView() : nullptr;
}

// Copies the frame's documents into base-class pointers, keeping tab order.
QList<DocumentWindow*> FrameHostImpl::Documents() const
{
    QList<DocumentWindow*> docs;
    for (CChildFrame* child : frame.Documents())
        docs.append(child);
    return docs;
}

DocumentWindow* FrameHostImpl::OpenFile(const QString& path, TextEncoding request, bool byUser)
{
    return frame.OpenFile(path, request, byUser);
}

DocumentWindow* FrameHostImpl::NewDocument() { return frame.NewDocument(); }

void FrameHostImpl::SetPaneWidget(int paneCommand, QWidget* widget) { frame.SetPaneWidget(paneCommand, widget); }
void FrameHostImpl::ShowPane(int paneCommand, bool fromKey) { frame.ShowPane(paneCommand, fromKey); }
QWidget* FrameHostImpl::PaneWidget(int paneCommand) const { return frame.PaneWidget(paneCommand); }
void FrameHostImpl::SetStatusText(const QString& text) { frame.SetStatusText(text); }
// Index 1 among the status bar's widgets: right after the message part.
void FrameHostImpl::AddStatusPart(QWidget* part) { frame.statusBar()->insertPermanentWidget(1, part); }

QMenu* FrameHostImpl::Menu(HostMenu which) const
{
    const MainMenus& m = frame.Menus();
    switch (which) {
    case HostMenu::File: return m.file;
    case HostMenu::Recent: return m.recent;
    case HostMenu::Edit: return m.edit;
    case HostMenu::View: return m.view;
    case HostMenu::Search: return m.search;
    case HostMenu::Document: return m.document;
    case HostMenu::Tool: return m.tool;
    case HostMenu::Language: return m.language;
    case HostMenu::Window: return m.window;
    case HostMenu::Help: return m.help;
    }
    // Reached only for a value outside the listed enum cases, giving null.
    return nullptr;
}

// Lists the menus hanging from the menu bar in their order, skipping plain actions.
QList<QMenu*> FrameHostImpl::TopMenus() const
{
    QList<QMenu*> menus;
    for (QAction* a : frame.menuBar()->actions())
        if (a->menu())
            menus.append(a->menu());
    return menus;
}

const QVector<KeyBinding>& FrameHostImpl::KeyTable() const { return frame.KeyTable(); }
void FrameHostImpl::SetKeyTable(const QVector<KeyBinding>& table) { frame.SetKeyTable(table); }
bool FrameHostImpl::RunCommand(int id) { return frame.OnCommand(id); }
QFont FrameHostImpl::GuiFont() const { return frame.GuiFont(); }
QFont FrameHostImpl::ResultPaneFont() const { return frame.ResultPaneFont(); }
CommandRegistry& FrameHostImpl::Commands() { return frame.Commands(); }
DocumentEvents& FrameHostImpl::Events() { return frame.Events(); }

namespace {
// A single answer given twice means two modules claim the same question.
template <typename T>
void SetOnce(T& slot, T value, const char* what)
{
    // An empty std::function tests false, so a slot counts as taken only once a non-empty value
    // has been stored in it.
    if (slot)
        throw std::logic_error(std::string("FrameHost: ") + what + " given twice");
    slot = std::move(value);
}
} // namespace

void FrameHostImpl::SetFilePaneFolderProvider(std::function<QString()> provider)
{
    SetOnce(frame.filePaneFolder, std::move(provider), "file pane folder");
}

void FrameHostImpl::SetSessionPersistence(std::function<void()> save, std::function<void()> restore)
{
    SetOnce(frame.saveSessionProvider, std::move(save), "session persistence");
    // Only the save half is guarded. A second call throws before reaching this point, so restore
    // is replaced only on an accepted call.
    frame.restoreSessionProvider = std::move(restore);
}

void FrameHostImpl::AddOptionPage(int order, OptionPageFactory factory)
{
    auto& pages = frame.optionPages;
    // upper_bound places the new page after every page of the same order, so equal orders keep
    // call order. Adding order 20 to pages with orders 10, 20, 30 inserts it at position 2.
    auto at = std::upper_bound(pages.begin(), pages.end(), order,
                               [](int o, const QPair<int, OptionPageFactory>& p) { return o < p.first; });
    pages.insert(at, qMakePair(order, std::move(factory)));
}

QList<QPair<int, FrameHost::OptionPageFactory>> FrameHostImpl::OptionPages() const { return frame.optionPages; }
