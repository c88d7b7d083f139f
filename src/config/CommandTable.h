#pragma once
// The command table: how each command presents itself. One row per command
// (or per range of ids) holds the text of its menu item, its status-bar help
// and tool tip, its default keys, its icon and whether it shows a check mark.
// Menus, the toolbar, the key table, the Key page and the string table (the
// help texts are string numbers equal to the command id, so translation
// files replace them by number) all read it. What a command does and when it
// is enabled is registered with the command registry under the same id.
#include <QString>
#include <vector>

struct CommandInfo {
    int first = 0;
    int last = 0;             // == first for a single command
    const char* text = "";    // menu item text; "%1" stands for the number within a range
    const char* help = "";    // "status-bar help\ntool tip"
    const char* keys = "";    // default keys, "; " between them; the menu shows the last
    const char* icon = nullptr;  // icon-theme name of the toolbar button
    bool checkable = false;
};

// Every row, in id order.
const std::vector<CommandInfo>& CommandInfos();
// The row covering `id`, or null.
const CommandInfo* FindCommandInfo(int id);
// The built-in menu text of a command ("" when it has none).
QString CommandMenuText(int id);
