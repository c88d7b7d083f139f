/*
 * Implements the registry. Add, AddRange and Register append one Entry per id range through Insert
 * and return a Builder that holds the entry's index; its setters fill in the rules and the
 * presentation. Find looks an id up in the per-id hash first and then scans every entry, so long
 * ranges left out of the hash are still found. State prefers an entry's combined rule over its
 * separate enabled and checked rules, and Execute consults State, so a disabled command never
 * runs. Presentation setters report the changed range to the single listener.
 */
#include "host/CommandRegistry.h"
#include "config/StringTable.h"

#include <algorithm>
#include <string>

// The Builder holds an index, not an Entry reference, because later registrations may reallocate
// `entries`; each setter indexes afresh.
CommandRegistry::Builder& CommandRegistry::Builder::Text(const char* menuText)
{
    registry.entries[index].look.text = QString::fromUtf8(menuText);
    registry.Presented(index);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::Help(const char* helpAndTip)
{
    Entry& e = registry.entries[index];
    e.look.help = QString::fromUtf8(helpAndTip);
    // The help text is string number `id`: message lookups and translation
    // files address it by that number.
    if (!e.look.help.isEmpty())
        SetBuiltInUiString(e.first, e.look.help);
    registry.Presented(index);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::Keys(const char* keys)
{
    // Example: "Ctrl+R; Ctrl+H" splits into "Ctrl+R" and " Ctrl+H", trimmed to "Ctrl+R" and
    // "Ctrl+H". An empty part, such as after a trailing ";", is dropped.
    registry.entries[index].look.keys =
        QString::fromLatin1(keys).split(QStringLiteral(";"), Qt::SkipEmptyParts);
    for (QString& k : registry.entries[index].look.keys)
        k = k.trimmed();
    registry.Presented(index);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::Icon(const char* themeName)
{
    registry.entries[index].look.icon = QString::fromLatin1(themeName);
    registry.Presented(index);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::Checkable(bool on)
{
    registry.entries[index].look.checkable = on;
    registry.Presented(index);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::EnabledIf(std::function<bool()> rule)
{
    // The rule setters do not call Presented, because state is read when queried and the listener
    // only hears of presentation changes.
    registry.entries[index].enabled = std::move(rule);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::CheckedIf(std::function<bool()> rule)
{
    registry.entries[index].checked = std::move(rule);
    return *this;
}

CommandRegistry::Builder& CommandRegistry::Builder::Rule(StateRule rule)
{
    // Once set, this rule wins in State, and the EnabledIf and CheckedIf rules are ignored.
    registry.entries[index].rule = std::move(rule);
    return *this;
}

CommandRegistry::Builder CommandRegistry::Add(int id, std::function<void()> handler)
{
    // Checked here because the wrapping lambda below is never empty, so Insert's own check could
    // not catch a missing handler.
    if (!handler)
        throw std::logic_error("CommandRegistry: no handler for id " + std::to_string(id));
    return Builder(*this, Insert(id, id, [handler](int, bool) { handler(); }));
}

CommandRegistry::Builder CommandRegistry::Add(int id, Handler handler)
{
    return Builder(*this, Insert(id, id, std::move(handler)));
}

CommandRegistry::Builder CommandRegistry::AddRange(int first, int last, Handler handler)
{
    return Builder(*this, Insert(first, last, std::move(handler)));
}

CommandRegistry::Builder CommandRegistry::Register(int id, Handler handler, StateRule rule)
{
    Builder b = Add(id, std::move(handler));
    b.Rule(std::move(rule));
    return b;
}

CommandRegistry::Builder CommandRegistry::Register(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    Builder b = Add(id, std::move(handler));
    b.EnabledIf(std::move(enabled));
    return b;
}

CommandRegistry::Builder CommandRegistry::RegisterRange(int first, int last, Handler handler, StateRule rule)
{
    Builder b = AddRange(first, last, std::move(handler));
    b.Rule(std::move(rule));
    return b;
}

size_t CommandRegistry::Insert(int first, int last, Handler handler)
{
    // Example: AddRange(5, 4, h) throws. An overlap with any existing id also throws before
    // anything is added, so a failed call leaves the registry unchanged.
    if (last < first || !handler)
        throw std::logic_error("CommandRegistry: empty range or no handler for id " + std::to_string(first));
    for (int id = first; id <= last; ++id) {
        if (Find(id))
            throw std::logic_error("CommandRegistry: command id " + std::to_string(id) + " registered twice");
    }
    entries.push_back(Entry{first, last, std::move(handler), {}, {}, {}, {}});
    const int index = int(entries.size()) - 1;
    // Short ranges are indexed id by id; long ones are searched linearly.
    if (last - first < 256) {
        for (int id = first; id <= last; ++id)
            single.insert(id, index);
    }
    return size_t(index);
}

const CommandRegistry::Entry* CommandRegistry::Find(int id) const
{
    auto it = single.constFind(id);
    if (it != single.constEnd())
        return &entries[size_t(*it)];
    // This scan finds the long ranges; ids of short ranges were already answered by the hash.
    for (const Entry& e : entries) {
        if (id >= e.first && id <= e.last)
            return &e;
    }
    return nullptr;
}

bool CommandRegistry::IsRegistered(int id) const
{
    return Find(id) != nullptr;
}

CommandState CommandRegistry::State(int id) const
{
    const Entry* e = Find(id);
    if (!e)
        return CommandState{false, false};
    if (e->rule)
        return e->rule(id);
    // With no enabled rule the command is enabled, and with no checked rule it is unchecked.
    return CommandState{!e->enabled || e->enabled(), e->checked && e->checked()};
}

bool CommandRegistry::Execute(int id, bool fromKey) const
{
    const Entry* e = Find(id);
    // Find runs again inside State; `e` stays valid until the handler runs, which is why the
    // handler is copied first.
    if (!e || !State(id).enabled)
        return false;
    // Copy: the handler may create a module lazily, which registers more
    // commands and may reallocate `entries`.
    Handler handler = e->handler;
    handler(id, fromKey);
    return true;
}

void CommandRegistry::Presented(size_t index)
{
    if (presentationListener) {
        // Copy: the listener may look commands up (no registration happens
        // in it, but the entry is read by index, not by reference).
        const int first = entries[index].first, last = entries[index].last;
        presentationListener(first, last);
    }
}

void CommandRegistry::SetPresentationListener(std::function<void(int, int)> listener)
{
    presentationListener = std::move(listener);
}

const CommandLook* CommandRegistry::Look(int id) const
{
    const Entry* e = Find(id);
    return e ? &e->look : nullptr;
}

QString CommandRegistry::MenuText(int id) const
{
    const Entry* e = Find(id);
    if (!e)
        return QString();
    QString text = e->look.text;
    // Only ranges fill in "%1", with the id's 1-based position: id 12 in a range starting at 10
    // gives "3". A single command keeps "%1" as written.
    if (e->first != e->last)
        text.replace(QStringLiteral("%1"), QString::number(id - e->first + 1));
    return text;
}

bool CommandRegistry::IsCheckable(int id) const
{
    const Entry* e = Find(id);
    return e && e->look.checkable;
}

QString CommandRegistry::IconName(int id) const
{
    const Entry* e = Find(id);
    return e ? e->look.icon : QString();
}

std::pair<int, int> CommandRegistry::Range(int id) const
{
    const Entry* e = Find(id);
    // {0, -1} is an empty range, so a loop from first to last does nothing.
    return e ? std::make_pair(e->first, e->last) : std::make_pair(0, -1);
}

std::vector<CommandRegistry::DefaultKey> CommandRegistry::DefaultKeys() const
{
    std::vector<const Entry*> sorted;
    for (const Entry& e : entries)
        if (!e.look.keys.isEmpty())
            sorted.push_back(&e);
    // Ranges never overlap, so no two entries share a first id and the order is fully by first id.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
    std::vector<DefaultKey> keys;
    for (const Entry* e : sorted)
        for (const QString& k : e->look.keys)
            keys.push_back({e->first, k});
    return keys;
}
