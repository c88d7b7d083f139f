#pragma once
// The external tools as stored in the `tools` table of scrivlet.db, and the
// small text helpers that turn a stored tool into something to run.
//
// Table columns: ID (assigned on insert), Name, Command, Dir, Shortcut,
// Filters, Flags. The program never creates the table: without it reads
// yield nothing and writes fail silently (the tool page's rule) except
// shortcut saves, which report failures.
//
// Shortcut column: decimal numbers joined by ",", each flags + 65536 * key,
// with flags 1 = virtual key, 4 = Shift, 8 = Ctrl, 16 = Alt and the key a
// Windows virtual-key code; a 0 ends the list. The key-map code converts
// these keys to and from Qt keys.
//
// Everything runs on the interface thread.
#include <QString>
#include <QVector>
#include <cstdint>

struct sqlite3;

namespace tool {
enum Flag : int {
    RunInCommandWindow = 1,
    RequireOpenFile = 2,
    ExpandCommandWindow = 4,
    SaveBeforeRun = 8,
    ReloadAfterRun = 16,
    RunAsBatch = 32,
    WaitForExit = 64,
};
constexpr int kMaxTools = 30;
}

// One Tool-menu entry: entry i runs command ToolFirst + i.
struct ToolEntry {
    long long id = 0;
    int flags = 0;
    QString filters;
};

// A full row, as the tool page edits it.
struct ToolRecord {
    QString name;
    QString command;
    QString dir;
    bool hasDir = true;        // false: the column is NULL (no change of folder)
    QString shortcut;
    QString filters;
    int flags = 0;
};

// One accelerator of a tool.
struct ToolAccel {
    uint8_t flags = 0;         // 1 virtual key, 4 Shift, 8 Ctrl, 16 Alt
    uint16_t key = 0;          // Windows virtual-key code
    int command = 0;
    bool operator==(const ToolAccel& o) const { return flags == o.flags && key == o.key && command == o.command; }
};

// The Shortcut column's numbers up to the first 0 (or a part that is no
// number), each as an accelerator for `command`.
QVector<ToolAccel> ParseToolShortcuts(const QString& column, int command);
// The column text for a list: "," between the numbers; empty for none.
QString FormatToolShortcuts(const QVector<ToolAccel>& accels);

// True when `path` matches one of the ";"-separated wildcard patterns
// (* and ?, case-insensitive) either as a whole or by its file name. An
// empty list matches every path.
bool MatchesToolFilters(const QString& path, const QString& filters);

// Replaces %NAME% with the environment variable NAME; unknown names and a
// lone % stay as written.
QString ExpandEnvironmentRefs(const QString& text);

// Reading and writing the table over a connection (null: nothing happens).
class ToolStore {
public:
    explicit ToolStore(sqlite3* db) : db(db) {}

    // Menu rows in table order: entry plus name and shortcut column.
    struct MenuRow {
        ToolEntry entry;
        QString name;
        QString shortcut;
    };
    QVector<MenuRow> MenuRows() const;
    // The row with `id`; false when there is none.
    bool ReadTool(long long id, ToolRecord* out) const;
    // Every row in table order (the tool page's list).
    QVector<ToolRecord> ReadAll() const;
    // Replaces the whole table by `tools` in order (new IDs), all or nothing:
    // false, with the table as it was, when a statement failed.
    bool WriteAll(const QVector<ToolRecord>& tools) const;
    // Stores the shortcut list of the tool called `name`. An empty list
    // leaves the stored value as it is. A failing statement is reported with
    // the database's message.
    bool SaveShortcuts(const QString& name, const QVector<ToolAccel>& accels) const;

private:
    sqlite3* db;
};
