/*
 * Builds the key table in force and pushes it to the frame's bindings and menu texts, and turns
 * the Key page's records back into keymap.key and tool shortcuts. Construction loads the table and
 * registers the page; SaveKeyMap writes, stores the tools' keys and reloads; toolsChanged
 * schedules one deferred reload. The tools' shortcuts travel only through the ToolShortcutAccess
 * pair, never through keymap.key.
 */
#include "options/KeysModule.h"

#include <QAction>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "options/KeyPage.h"
#include "options/OptionsModule.h"
#include "tools/ToolsModule.h"

namespace {

// Tool commands fill the closed range from cmd::ToolFirst to cmd::ToolLast; both ends count.
bool IsToolCommand(int command) { return command >= cmd::ToolFirst && command <= cmd::ToolLast; }

// The tools module attached to the same host, looked up when needed so the
// order of attachment does not matter.
ToolShortcutAccess ToolsOf(FrameHost& host)
{
    // The lambdas keep only the host's address, so the host must outlive the returned access.
    FrameHost* h = &host;
    ToolShortcutAccess access;
    access.read = [h] {
        QVector<keymap::Accel> out;
        // With no tools module attached, read yields an empty list and save below returns false.
        if (ToolsModule* tools = h->Module<ToolsModule>())
            for (const ToolAccel& t : tools->ToolShortcuts())
                out.append({t.flags, t.key, t.command});
        return out;
    };
    access.save = [h](int command, const QVector<keymap::Accel>& accels) {
        ToolsModule* tools = h->Module<ToolsModule>();
        if (!tools)
            return false;
        QVector<ToolAccel> list;
        for (const keymap::Accel& a : accels)
            list.append({a.flags, a.key, command});
        return tools->SaveToolShortcuts(command, list);
    };
    return access;
}

} // namespace

// Delegates with access built from the host, so both constructors take the same path.
KeysModule::KeysModule(FrameHost& host, QObject* parent) : KeysModule(host, parent, ToolsOf(host)) {}

KeysModule::KeysModule(FrameHost& host, QObject* parent, ToolShortcutAccess tools)
    : QObject(parent), host(host), tools(std::move(tools))
{
    LoadKeyMap();
    // Each call of the factory makes a new CKeyPage bound to this module.
    host.AddOptionPage(OptionsModule::OrderKey, [this](QWidget* pageParent) -> OptionPage* {
        return new CKeyPage(*this, pageParent);
    });
    // A new tool list brings its tools' shortcuts and items: load again
    // once the tools module has finished rewriting them.
    connect(&host.Events(), &DocumentEvents::toolsChanged, this, [this] {
        // Several toolsChanged signals in one turn of the event loop lead to a single reload; the
        // flag is cleared before loading so a later signal schedules again.
        if (reloadPending)
            return;
        reloadPending = true;
        QTimer::singleShot(0, this, [this] {
            reloadPending = false;
            LoadKeyMap();
        });
    });
}

void KeysModule::LoadKeyMap()
{
    // An empty read function adds no tool shortcuts.
    table = keymap::LoadTable(keymap::KeyMapPath(), DefaultKeyTable(host.Commands()),
                              tools.read ? tools.read() : QVector<keymap::Accel>());
    host.SetKeyTable(keymap::ToBindings(table));
    UpdateMenuTexts();
}

QList<QMenu*> KeysModule::TopMenus() const
{
    return host.TopMenus();
}

// The frame labels its own items; the tool items are the tools module's, so
// every item with a command is labelled here, with the same text rule.
void KeysModule::UpdateMenuTexts()
{
    // Key text per command, looked up per action below.
    const QHash<int, QString> texts = keymap::MenuKeyTexts(table);
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            bool isInt = false;
            const int id = a->data().toInt(&isInt);
            const int first = isInt ? host.Commands().Range(id).first : 0;
            // Items in the recent-file, window-list and font-preset ranges are skipped, and so are
            // items whose data is not an int or not a registered command.
            if (a->isSeparator() || !isInt || !host.Commands().IsRegistered(id) || first == cmd::RecentFirst ||
                first == cmd::WindowDocFirst || first == cmd::FontPresetFirst)
                continue;
            QString text = a->text();
            // Any old key text after the tab is dropped first: "Open\tCtrl+O" becomes "Open", then
            // gets the current text, or none when the command has no key.
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                text.truncate(tab);
            if (texts.contains(id))
                text += QLatin1Char('\t') + texts.value(id);
            // Only actions whose text differs are set.
            if (text != a->text())
                a->setText(text);
        }
    };
    for (QMenu* menu : TopMenus())
        walk(menu);
}

bool KeysModule::SaveKeyMap(const QVector<Record>& records, QString* reason)
{
    QVector<keymap::Accel> entries;
    QSet<int> shown;
    for (const Record& r : records) {
        // A command seen twice keeps only its first record, in the page's tree order.
        if (shown.contains(r.first))
            continue;
        shown.insert(r.first);
        // Tool commands are marked as shown, so their old table entries are not carried over
        // below, but they go to the tools store, not the file.
        if (IsToolCommand(r.first))
            continue;
        for (keymap::Accel a : r.second) {
            a.command = r.first;
            // Every shortcut written from the page carries FlagVirtKey, whatever flags it had.
            a.flags |= keymap::FlagVirtKey;
            entries.append(a);
        }
    }
    // Shortcuts of commands that have no item on the page stay as they are.
    for (const keymap::Accel& a : table)
        if (!shown.contains(a.command) && !IsToolCommand(a.command))
            entries.append(a);

    // The file is written before the tools are stored, so a failed write leaves both as they were.
    if (!keymap::WriteKeyMapFile(keymap::KeyMapPath(), entries, reason))
        return false;
    if (tools.save) {
        QSet<int> saved;
        for (const Record& r : records)
            if (IsToolCommand(r.first) && !saved.contains(r.first)) {
                saved.insert(r.first);
                tools.save(r.first, r.second);
            }
    }
    // Reloading rebinds keys and relabels menus from what was just written.
    LoadKeyMap();
    return true;
}
