#include "options/KeysModule.h"

#include <QAction>
#include <QActionEvent>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "config/CommandTable.h"
#include "options/KeyPage.h"
#include "options/OptionsModule.h"
#include "tools/ToolsModule.h"

namespace {

bool IsToolCommand(int command) { return command >= cmd::ToolFirst && command <= cmd::ToolLast; }

// The tools module made beside this one (same parent), looked up when
// needed so the order of creation does not matter.
ToolShortcutAccess ToolsOf(QObject* parent)
{
    auto find = [parent]() -> ToolsModule* {
        return parent ? parent->findChild<ToolsModule*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    };
    ToolShortcutAccess access;
    access.read = [find] {
        QVector<keymap::Accel> out;
        if (ToolsModule* tools = find())
            for (const ToolAccel& t : tools->ToolShortcuts())
                out.append({t.flags, t.key, t.command});
        return out;
    };
    access.save = [find](int command, const QVector<keymap::Accel>& accels) {
        ToolsModule* tools = find();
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

KeysModule::KeysModule(FrameHost& host, QObject* parent) : KeysModule(host, parent, ToolsOf(parent)) {}

KeysModule::KeysModule(FrameHost& host, QObject* parent, ToolShortcutAccess tools)
    : QObject(parent), host(host), tools(std::move(tools))
{
    LoadKeyMap();
    host.AddOptionPage(OptionsModule::OrderKey, [this](QWidget* pageParent) -> OptionPage* {
        return new CKeyPage(*this, pageParent);
    });
    if (QMenu* tool = host.Menu(HostMenu::Tool))
        tool->installEventFilter(this);
}

bool KeysModule::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) && !reloadPending) {
        const QAction* a = static_cast<QActionEvent*>(event)->action();
        bool isInt = false;
        const int id = a ? a->data().toInt(&isInt) : 0;
        if (isInt && id >= cmd::ToolFirst && id <= cmd::ToolLast) {
            reloadPending = true;
            QTimer::singleShot(0, this, [this] {
                reloadPending = false;
                LoadKeyMap();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeysModule::LoadKeyMap()
{
    table = keymap::LoadTable(keymap::KeyMapPath(), tools.read ? tools.read() : QVector<keymap::Accel>());
    host.SetKeyTable(keymap::ToBindings(table));
    UpdateMenuTexts();
}

QList<QMenu*> KeysModule::TopMenus() const
{
    QList<QMenu*> menus;
    QMenu* file = host.Menu(HostMenu::File);
    if (auto* bar = file ? qobject_cast<QMenuBar*>(file->parentWidget()) : nullptr) {
        for (QAction* a : bar->actions())
            if (a->menu())
                menus.append(a->menu());
        return menus;
    }
    // Without a menu bar (a host that only hands out its menus), the main
    // menu's top-level menus in their usual order.
    for (HostMenu m : {HostMenu::File, HostMenu::Edit, HostMenu::View, HostMenu::Search, HostMenu::Document,
                       HostMenu::Tool, HostMenu::Language, HostMenu::Window, HostMenu::Help})
        if (QMenu* menu = host.Menu(m))
            menus.append(menu);
    return menus;
}

// The frame labels its own items; the tool items are the tools module's, so
// every item with a command is labelled here, with the same text rule.
void KeysModule::UpdateMenuTexts()
{
    const QHash<int, QString> texts = keymap::MenuKeyTexts(table);
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            bool isInt = false;
            const int id = a->data().toInt(&isInt);
            const CommandInfo* info = isInt ? FindCommandInfo(id) : nullptr;
            if (a->isSeparator() || !info || info->first == cmd::RecentFirst || info->first == cmd::WindowDocFirst ||
                info->first == cmd::FontPresetFirst)
                continue;
            QString text = a->text();
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                text.truncate(tab);
            if (texts.contains(id))
                text += QLatin1Char('\t') + texts.value(id);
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
        if (shown.contains(r.first))
            continue;
        shown.insert(r.first);
        if (IsToolCommand(r.first))
            continue;
        for (keymap::Accel a : r.second) {
            a.command = r.first;
            a.flags |= keymap::FlagVirtKey;
            entries.append(a);
        }
    }
    // Shortcuts of commands that have no item on the page stay as they are.
    for (const keymap::Accel& a : table)
        if (!shown.contains(a.command) && !IsToolCommand(a.command))
            entries.append(a);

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
    LoadKeyMap();
    return true;
}
