#pragma once
// The command registry: every command is registered once, by the part of the
// program that carries it out (the frame, the document window, the views'
// command table, a feature module), with its handler and its enable/check
// rule in the same registration. Menus, the toolbar and the key table run
// commands only through the registry, so a disabled command does nothing
// whether it comes from a click or a key. The texts, keys and icons the
// menus show come from the command table (config/CommandTable.h), keyed by
// the same id.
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

    // Adds the enable and check rules to a registration:
    //   registry.Add(cmd::FileSave, [this] { Save(); }).EnabledIf([this] { return Modified(); });
    class Builder {
    public:
        // Enabled only while `rule` says so (default: always).
        Builder& EnabledIf(std::function<bool()> rule);
        // Checked while `rule` says so (default: never).
        Builder& CheckedIf(std::function<bool()> rule);
        // Both at once, for ranges whose state depends on the id.
        Builder& Rule(StateRule rule);

    private:
        friend class CommandRegistry;
        Builder(CommandRegistry& registry, size_t index) : registry(registry), index(index) {}
        CommandRegistry& registry;
        size_t index;
    };

    // Registers one id or a range of ids. Registering an id (or a range
    // overlapping one) a second time, or without a handler, is a
    // programming error: it throws std::logic_error.
    Builder Add(int id, std::function<void()> handler);
    Builder Add(int id, Handler handler);
    Builder AddRange(int first, int last, Handler handler);

    // The same in one call, for modules that give the rule directly. An empty
    // rule means "always enabled, never checked".
    void Register(int id, Handler handler, StateRule rule = {});
    void Register(int id, std::function<void()> handler, std::function<bool()> enabled = {});
    void RegisterRange(int first, int last, Handler handler, StateRule rule = {});

    bool IsRegistered(int id) const;
    // Runs the handler; false (and nothing runs) when the id is not
    // registered or its rule says it is disabled.
    bool Execute(int id, bool fromKey = false) const;
    // The rule's answer; {false,false} for an unregistered id.
    CommandState State(int id) const;

private:
    struct Entry {
        int first = 0, last = 0;
        Handler handler;
        StateRule rule;
        std::function<bool()> enabled, checked;
    };
    const Entry* Find(int id) const;
    size_t Insert(int first, int last, Handler handler);
    QHash<int, int> single;          // id -> index into entries
    std::vector<Entry> entries;
};
