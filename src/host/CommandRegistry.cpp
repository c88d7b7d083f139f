#include "host/CommandRegistry.h"

#include <string>

void CommandRegistry::Register(int id, Handler handler, StateRule rule)
{
    RegisterRange(id, id, std::move(handler), std::move(rule));
}

void CommandRegistry::Register(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    StateRule rule;
    if (enabled)
        rule = [enabled](int) { return CommandState{enabled(), false}; };
    Register(id, [handler](int, bool) { handler(); }, std::move(rule));
}

void CommandRegistry::RegisterRange(int first, int last, Handler handler, StateRule rule)
{
    if (last < first || !handler)
        throw std::logic_error("CommandRegistry: empty range or no handler for id " + std::to_string(first));
    for (int id = first; id <= last; ++id) {
        if (Find(id))
            throw std::logic_error("CommandRegistry: command id " + std::to_string(id) + " registered twice");
    }
    entries.push_back(Entry{first, last, std::move(handler), std::move(rule)});
    const int index = int(entries.size()) - 1;
    // Short ranges are indexed id by id; long ones are searched linearly.
    if (last - first < 256) {
        for (int id = first; id <= last; ++id)
            single.insert(id, index);
    }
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
    return e->rule ? e->rule(id) : CommandState{};
}

bool CommandRegistry::Execute(int id, bool fromKey) const
{
    const Entry* e = Find(id);
    if (!e || (e->rule && !e->rule(id).enabled))
        return false;
    // Copy: the handler may register or unregister nothing, but it may
    // trigger a reallocation of `entries` by creating a module lazily.
    Handler handler = e->handler;
    handler(id, fromKey);
    return true;
}
