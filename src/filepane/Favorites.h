#pragma once
// The favourite folders, kept in the settings file's FAVORITE section as
// keys "1" to "100", numbered without gaps. The File pane's menu and its
// "Add current folder to favorites" button use these functions, and so does
// the Favorite option page. All of them go through Settings(); paths are
// read at full length (the general 259-character cut of string reads would
// silently shorten a long folder path).
#include <QString>
#include <QStringList>

namespace favorites {

constexpr int kMaxFavorites = 100;

// Paths from key "1" up to the first empty key, at most 100.
QStringList Read();

// Replaces the whole section by `paths` as keys "1", "2", ... in order
// (only the first 100). False when the settings file could not be written.
bool Write(const QStringList& paths);

enum class AddResult {
    Added,           // stored under the first empty key
    Replaced100,     // all 100 keys were taken: key "100" now holds it
    AlreadyThere,    // a key up to the first empty one holds exactly this path
    Unusable,        // empty, or holds a line break the settings file cannot keep
    WriteFailed,     // the settings file could not be written
};

// Adds `path` by the rule of the pane's Add button: scan keys "1" to "100";
// the first empty key receives it; a key holding the same text (exact
// comparison) stops the scan; when all are taken, key "100" is overwritten.
// `number` (optional) receives the key used or found.
AddResult Add(const QString& path, int* number = nullptr);

// Whether a path can be stored in the settings file unchanged.
bool Storable(const QString& path);

// A setting read at full length (used for USER/"path" as well).
QString ReadLong(const QString& section, const QString& key);

} // namespace favorites
