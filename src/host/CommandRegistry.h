#pragma once
// The command registry: every command is registered once, by the part of the
// program that carries it out (the frame, the document window, the views'
// command table, a feature module), with its handler and its enable/check
// rule in the same registration. The same registration says how the
// command presents itself: menu text, status-bar help and tool tip, default
// keys, icon, check mark. Menus, the toolbar, the key table and the Key page
// read those from here, and run commands only through the registry, so a
// disabled command does nothing whether it comes from a click or a key.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>
#include <stdexcept>

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// How a command presents itself.
struct CommandLook {
    QString text;       // menu item text; "%1" stands for the number within a range
    QString help;       // "status-bar help\ntool tip"; also string number `id`
    QStringList keys;   // default keys in portable text; the menu shows the last
    QString icon;       // icon-theme name of its toolbar button
    bool checkable = false;
    bool Empty() const { return text.isEmpty() && help.isEmpty() && keys.isEmpty() && icon.isEmpty() && !checkable; }
};

class CommandRegistry {
public:
    // The handler receives the id (useful for ranges) and whether the command
    // came from a shortcut key rather than a menu or toolbar click.
    using Handler = std::function<void(int id, bool fromKey)>;
    using StateRule = std::function<CommandState(int id)>;

    // Adds the enable and check rules and the presentation to a registration:
    //   registry.Add(cmd::FileSave, [this] { Save(); })
    //       .EnabledIf([this] { return Modified(); })
    //       .Text("&Save").Help("Save the active document\nSave").Keys("Ctrl+S").Icon("document-save");
    class Builder {
    public:
        // Menu item text ("&" marks the mnemonic; "%1" the number in a range).
        Builder& Text(const char* menuText);
        // "status-bar help\ntool tip". Built in as string number `id` (the
        // first of a range), which translation files replace by number.
        Builder& Help(const char* helpAndTip);
        // Default keys in portable text, "; " between them ("Ctrl+R; Ctrl+H").
        Builder& Keys(const char* keys);
        // Icon-theme name of the toolbar button.
        Builder& Icon(const char* themeName);
        // The menu item shows a check mark (its state comes from the rule).
        Builder& Checkable(bool on = true);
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

    // The same with the rule as an argument, for modules that give it
    // directly. An empty rule means "always enabled, never checked". The
    // presentation follows on the returned builder.
    Builder Register(int id, Handler handler, StateRule rule = {});
    Builder Register(int id, std::function<void()> handler, std::function<bool()> enabled = {});
    Builder RegisterRange(int first, int last, Handler handler, StateRule rule = {});

    bool IsRegistered(int id) const;
    // Runs the handler; false (and nothing runs) when the id is not
    // registered or its rule says it is disabled.
    bool Execute(int id, bool fromKey = false) const;
    // The rule's answer; {false,false} for an unregistered id.
    CommandState State(int id) const;

    // ---- presentation -------------------------------------------------------
    // The registration's presentation; null for an unregistered id.
    const CommandLook* Look(int id) const;
    // Menu text with a range's "%1" filled in; empty when there is none.
    QString MenuText(int id) const;
    bool IsCheckable(int id) const;
    QString IconName(int id) const;
    // The first and last id of the registration covering `id` ({0, -1}
    // when unregistered).
    std::pair<int, int> Range(int id) const;
    // Every registration's default keys, in id order (a command's keys in
    // the order given).
    struct DefaultKey { int command; QString key; };
    std::vector<DefaultKey> DefaultKeys() const;
    // Called with the first and last id whenever a registration's
    // presentation is given or changed after the menus exist (modules attach
    // after the frame is built). One listener, the frame.
    void SetPresentationListener(std::function<void(int first, int last)> listener);

private:
    struct Entry {
        int first = 0, last = 0;
        Handler handler;
        StateRule rule;
        std::function<bool()> enabled, checked;
        CommandLook look;
    };
    const Entry* Find(int id) const;
    size_t Insert(int first, int last, Handler handler);
    void Presented(size_t index);
    QHash<int, int> single;          // id -> index into entries
    std::vector<Entry> entries;
    std::function<void(int, int)> presentationListener;
};
