#pragma once
// The key map: keyboard shortcuts as (flags, key, command) entries, the file
// "keymap.key" that holds the user's table, and the conversion between the
// file's Windows virtual-key codes and Qt keys.
//
// keymap.key (binary, little-endian): a 4-byte signed count N, then N
// entries of 6 bytes: flags (1 byte), 0 (1 byte), virtual-key code (2),
// command id (2). The file is valid when N is below 1000 and the file is
// exactly 4 + 6 * N bytes long; any other file is ignored as a whole and the
// built-in table is used. A valid file replaces the built-in table entirely
// (a command without an entry has no shortcut). Shortcuts of the external
// tools (ToolFirst..ToolLast) are not in the file: they live in the tools
// table and are appended after the file's entries.
//
// Pure functions; no widgets. Everything runs on the interface thread.
#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QVector>
#include <cstdint>

#include "host/Menus.h"

namespace keymap {

enum Flag : uint8_t {
    FlagVirtKey = 0x01,   // always set by this program
    FlagShift = 0x04,
    FlagCtrl = 0x08,
    FlagAlt = 0x10,
    FlagLast = 0x80,      // marks the last entry of a built-in resource table
};
constexpr uint8_t kModifierFlags = FlagShift | FlagCtrl | FlagAlt;

// A valid file holds fewer entries than this.
constexpr int kFileEntryLimit = 1000;
constexpr int kEntrySize = 6;
// Tool shortcuts appended after the file's entries, at most.
constexpr int kMaxToolShortcuts = 80;
// Shortcuts one command may have on the Key page.
constexpr int kMaxKeysPerCommand = 10;

struct Accel {
    uint8_t flags = FlagVirtKey;
    uint16_t key = 0;     // Windows virtual-key code
    int command = 0;
    // Same key press (modifiers and key), whatever the command.
    bool SameKey(const Accel& o) const
    {
        return (flags & kModifierFlags) == (o.flags & kModifierFlags) && key == o.key;
    }
    bool operator==(const Accel& o) const { return SameKey(o) && command == o.command; }
};

// ---- key codes ---------------------------------------------------------------

// The Qt key for a virtual-key code, with Qt::KeypadModifier for the numeric
// keypad's keys; Qt::Key_unknown for codes without a Qt key.
QKeyCombination VkToQtKey(uint16_t vk);
// The virtual-key code of a Qt key (modifiers other than the keypad one are
// ignored). Shifted symbols of a US layout ("!", "{", ":") give the code of
// their key, as Qt reports the symbol while Shift is down. 0 when unknown.
uint16_t QtKeyToVk(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The shortcut flags for Qt modifiers (the virtual-key flag always set), and
// back.
uint8_t FlagsFromModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersFromFlags(uint8_t flags);

// The key sequence an entry stands for; empty for an unknown key.
QKeySequence ToSequence(uint8_t flags, uint16_t vk);
// The entry for the first key of a sequence; false when its key has no
// virtual-key code.
bool FromSequence(const QKeySequence& sequence, int command, Accel* out);

// "Ctrl+", "Shift+", "Alt+" (in this order, those present) and the key's name
// ("F3", "PgUp", "Num+5", "]"). A code without a Qt key reads "0x" and the code.
QString AccelText(uint8_t flags, uint16_t vk);

// ---- tables and the file -----------------------------------------------------

// The built-in table: `defaults` (the registered commands' default keys,
// DefaultKeyTable) in table order, keys that have no entry code left out.
QVector<Accel> BuiltInTable(const QVector<KeyBinding>& defaults);

// Parses the bytes of a keymap.key file; false (and `out` untouched) when
// they are not a valid file.
bool ParseKeyMap(const QByteArray& data, QVector<Accel>* out);
// The bytes of a file holding `entries` in order.
QByteArray SerializeKeyMap(const QVector<Accel>& entries);

// Reads keymap.key at `path`; false when it is missing, unreadable or not
// valid (the file is left as it is).
bool ReadKeyMapFile(const QString& path, QVector<Accel>* out);
// Replaces the file at `path` by `entries` (through a temporary file, so a
// failed write leaves the old file whole). False with `reason` filled when
// the file cannot be written or would not be valid (1000 entries or more).
bool WriteKeyMapFile(const QString& path, const QVector<Accel>& entries, QString* reason = nullptr);

// keymap.key in the program directory.
QString KeyMapPath();

// The table in force: the file's entries when it is valid, else the
// built-in ones, followed by at most kMaxToolShortcuts tool shortcuts.
QVector<Accel> LoadTable(const QString& path, const QVector<KeyBinding>& defaults,
                         const QVector<Accel>& toolShortcuts);

// The frame's key bindings for a table. When several entries share a key,
// the first one keeps it (a key runs one command). The Return key also binds
// the keypad's Enter (both are one virtual key). Entries with unknown keys
// are left out. A command's last shortcut stays last, so the menu shows it.
QVector<KeyBinding> ToBindings(const QVector<Accel>& table);

// Key text per command for the menus: the last usable shortcut of each
// command in the table (entries that lost their key to an earlier one are
// skipped).
QHash<int, QString> MenuKeyTexts(const QVector<Accel>& table);

} // namespace keymap
