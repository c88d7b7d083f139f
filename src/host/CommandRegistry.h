#pragma once
// The command registry: every command a feature module owns is registered
// once, with its handler and its enable/check rule side by side. The frame
// asks the registry before its own command switch; an id nobody registered
// and the frame does not know is disabled.
#include <QHash>
#include <functional>
#include <vector>
#include <stdexcept>

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

class CommandRegistry {
public:
    // The handler receives the id (useful for ranges) and whether the command
    // came from a shortcut key rather than a menu or toolbar click.
    using Handler = std::function<void(int id, bool fromKey)>;
    using StateRule = std::function<CommandState(int id)>;

    // Registers one id. An empty rule means "always enabled, never checked".
    // Registering an id (or a range overlapping one) a second time is a
    // programming error: it throws std::logic_error.
    void Register(int id, Handler handler, StateRule rule = {});
    // Convenience for handlers that need neither id nor key origin.
    void Register(int id, std::function<void()> handler, std::function<bool()> enabled = {});
    // Registers every id from first to last inclusive.
    void RegisterRange(int first, int last, Handler handler, StateRule rule = {});

    bool IsRegistered(int id) const;
    // Runs the handler; false when the id is not registered or disabled.
    bool Execute(int id, bool fromKey = false) const;
    // The rule's answer; {false,false} for an unregistered id.
    CommandState State(int id) const;

private:
    struct Entry {
        int first = 0, last = 0;
        Handler handler;
        StateRule rule;
    };
    const Entry* Find(int id) const;
    QHash<int, int> single;          // id -> index into entries
    std::vector<Entry> entries;
};
