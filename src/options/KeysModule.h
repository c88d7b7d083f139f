#pragma once
// The key map module: at start-up it reads keymap.key (or takes the built-in
// table), appends the external tools' shortcuts and hands the result to the
// frame, which binds the keys and shows them in the menus. It adds the Key
// page to the options dialog and saves what that page edits.
//
// The tools' shortcuts are read from and stored to the tools module (looked
// up through the host); tests pass their own access. When the tools module
// announces a new tool list (DocumentEvents::toolsChanged), the key map is
// loaded again on the next turn of the event loop, so the new tools'
// shortcuts are bound and their items labelled.
#include <QObject>
#include <QPair>
#include <QVector>
#include <functional>

#include "options/KeyMap.h"

class FrameHost;
class QMenu;

// How the key map reaches the tools' shortcuts.
struct ToolShortcutAccess {
    // Every tool's shortcuts, commands ToolFirst.. in tool order.
    std::function<QVector<keymap::Accel>()> read;
    // Stores one tool's shortcuts; false when they could not be stored.
    std::function<bool(int command, const QVector<keymap::Accel>& accels)> save;
};

class KeysModule : public QObject {
    Q_OBJECT
public:
    KeysModule(FrameHost& host, QObject* parent);
    KeysModule(FrameHost& host, QObject* parent, ToolShortcutAccess tools);

    // Builds the table in force from keymap.key (when valid) or the built-in
    // table plus the tools' shortcuts, gives the frame its bindings and puts
    // each command's key text after a tab in its menu items.
    void LoadKeyMap();
    // The table in force, in table order.
    const QVector<keymap::Accel>& Table() const { return table; }

    // One command's shortcuts as the Key page holds them.
    using Record = QPair<int, QVector<keymap::Accel>>;
    // Saves the Key page's records (depth-first tree order): every command
    // but the tools goes to keymap.key, the tools' shortcuts to the tools
    // store; shortcuts of commands the page does not show are kept. Then the
    // key map is loaded again. False with `reason` when keymap.key cannot be
    // written: then nothing is stored and the key map in force stays.
    bool SaveKeyMap(const QVector<Record>& records, QString* reason);

    // The top-level menus of the main menu in menu-bar order.
    QList<QMenu*> TopMenus() const;
    FrameHost& Host() const { return host; }

private:
    void UpdateMenuTexts();

    FrameHost& host;
    ToolShortcutAccess tools;
    QVector<keymap::Accel> table;
    bool reloadPending = false;
};
