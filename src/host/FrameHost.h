#pragma once
// What a feature module may ask of the main frame. A module receives the
// host in its constructor (see Modules.cpp) and keeps it for its lifetime;
// the host outlives every module. Modules include this header, the events,
// the registry and the document-window interface, never the frame's own
// headers.
//
// Everything here is called on the interface thread.
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include "host/CommandRegistry.h"
#include "host/DocumentEvents.h"
#include "host/DocumentWindow.h"
#include "host/Menus.h"

class AppSettings;
class CTextView;
class OptionPage;
class QMenu;

// The menus a module may fill. Items a module adds carry command ids it
// registered.
enum class HostMenu { File, Recent, Edit, View, Search, Document, Tool, Language, Window, Help };

class FrameHost {
public:
    virtual ~FrameHost() = default;

    // The main window: parent for a module's dialogs and message boxes.
    virtual QWidget* Window() = 0;

    // ---- documents --------------------------------------------------------
    virtual DocumentWindow* ActiveDocument() const = 0;
    // The active document's text view; null without one or for a hex view.
    virtual CTextView* ActiveTextView() const = 0;
    // Open document windows in tab order.
    virtual QList<DocumentWindow*> Documents() const = 0;
    // Opens a file (request: an encoding, EncodingDetect or EncodingHex), or brings forward the window that already shows it (same
    // file: same device and inode). byUser: announce it for the recent-files
    // list (fileOpenedByUser); false for session restores. Null when the
    // file cannot be opened; the user was told why.
    virtual DocumentWindow* OpenFile(const QString& path, TextEncoding request = EncodingDetect,
                                     bool byUser = true) = 0;
    // A new untitled text document, made active.
    virtual DocumentWindow* NewDocument() = 0;

    // ---- panes, status, menus --------------------------------------------
    // Puts a module's widget into pane PaneFile..PaneFind2 (command ids of
    // the View menu); the frame owns it from then on.
    virtual void SetPaneWidget(int paneCommand, QWidget* widget) = 0;
    // Shows and brings forward a pane; fromKey false: a click on the pane
    // that is already visible and active hides its group.
    virtual void ShowPane(int paneCommand, bool fromKey) = 0;
    virtual QWidget* PaneWidget(int paneCommand) const = 0;
    // Text of status-bar part 0.
    virtual void SetStatusText(const QString& text) = 0;
    // Adds a module's own part to the status bar, left of the caret part;
    // the frame owns it from then on. A host without a status bar keeps it
    // hidden under its window.
    virtual void AddStatusPart(QWidget* part)
    {
        part->setParent(Window());
        part->hide();
    }
    virtual QMenu* Menu(HostMenu which) const = 0;
    // The main menu's top-level menus in menu-bar order (by default the
    // nine of HostMenu, Recent apart).
    virtual QList<QMenu*> TopMenus() const
    {
        QList<QMenu*> menus;
        for (HostMenu m : {HostMenu::File, HostMenu::Edit, HostMenu::View, HostMenu::Search, HostMenu::Document,
                           HostMenu::Tool, HostMenu::Language, HostMenu::Window, HostMenu::Help})
            if (QMenu* menu = Menu(m))
                menus.append(menu);
        return menus;
    }
    // The shortcut table in use, and its replacement (menus show the keys).
    virtual const QVector<KeyBinding>& KeyTable() const = 0;
    virtual void SetKeyTable(const QVector<KeyBinding>& table) = 0;
    // Routes a command exactly like a menu click (frame, registry, document).
    virtual bool RunCommand(int id) = 0;

    // Fonts made at start-up: the GUI font (file and template panes) and the
    // 9-point fixed-width font of the result panes.
    virtual QFont GuiFont() const = 0;
    virtual QFont ResultPaneFont() const = 0;

    // ---- attachment points -------------------------------------------------
    virtual CommandRegistry& Commands() = 0;
    virtual DocumentEvents& Events() = 0;

    // Questions with exactly one answer; each is set once, by one module.
    // The File pane's current folder (Save As start folder with its option).
    virtual void SetFilePaneFolderProvider(std::function<QString()> provider) = 0;
    // Session write (at exit, before documents close) and restore (start-up).
    virtual void SetSessionPersistence(std::function<void()> save, std::function<void()> restore) = 0;

    // Option pages: a module adds a factory for each page it owns; the
    // options dialog creates the pages in `order` when it opens.
    using OptionPageFactory = std::function<OptionPage*(QWidget* parent)>;
    virtual void AddOptionPage(int order, OptionPageFactory factory) = 0;
    virtual QList<QPair<int, OptionPageFactory>> OptionPages() const = 0;

    // ---- other modules --------------------------------------------------------
    // The modules attached to this host (CreateModules lists each one), for
    // a module that uses another's service through its public interface
    // (the Key page stores the tools' shortcuts with the tools module).
    // Never a way into another module's widgets.
    void AddModule(QObject* module) { modules.append(module); }
    // The attached module of type T (a QObject class); null when none.
    template <class T>
    T* Module() const
    {
        for (const QPointer<QObject>& m : modules)
            if (T* found = qobject_cast<T*>(m.data()))
                return found;
        return nullptr;
    }

private:
    QList<QPointer<QObject>> modules;
};
