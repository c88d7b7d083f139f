#include "host/CommandRegistry.h"

#include <string>

CommandRegistry::Builder& CommandRegistry::Builder::EnabledIf(std::function<bool()> rule)
{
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
    registry.entries[index].rule = std::move(rule);
    return *this;
}

CommandRegistry::Builder CommandRegistry::Add(int id, std::function<void()> handler)
{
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

void CommandRegistry::Register(int id, Handler handler, StateRule rule)
{
    Add(id, std::move(handler)).Rule(std::move(rule));
}

void CommandRegistry::Register(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    Add(id, std::move(handler)).EnabledIf(std::move(enabled));
}

void CommandRegistry::RegisterRange(int first, int last, Handler handler, StateRule rule)
{
    AddRange(first, last, std::move(handler)).Rule(std::move(rule));
}

size_t CommandRegistry::Insert(int first, int last, Handler handler)
{
    if (last < first || !handler)
        throw std::logic_error("CommandRegistry: empty range or no handler for id " + std::to_string(first));
    for (int id = first; id <= last; ++id) {
        if (Find(id))
            throw std::logic_error("CommandRegistry: command id " + std::to_string(id) + " registered twice");
    }
    entries.push_back(Entry{first, last, std::move(handler), {}, {}, {}});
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
    return CommandState{!e->enabled || e->enabled(), e->checked && e->checked()};
}

bool CommandRegistry::Execute(int id, bool fromKey) const
{
    const Entry* e = Find(id);
    if (!e || !State(id).enabled)
        return false;
    // Copy: the handler may create a module lazily, which registers more
    // commands and may reallocate `entries`.
    Handler handler = e->handler;
    handler(id, fromKey);
    return true;
}
