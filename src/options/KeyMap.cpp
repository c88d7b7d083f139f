/*
 * Converts between Windows virtual-key codes and Qt key combinations, reads and writes the binary
 * key map, and turns a table of entries into the frame's bindings and menu texts. VkToQtKey and
 * QtKeyToVk first try fixed code ranges, then search kKeys, and QtKeyToVk also uses kShifted for
 * shifted symbols; ToSequence, FromSequence and AccelText are built on these two. LoadTable parses
 * the file through ReadKeyMapFile and ParseKeyMap, falls back to BuiltInTable, and appends the
 * tool shortcuts. ToBindings and MenuKeyTexts both filter through Usable, so the entry that owns a
 * key is the same in both places.
 */
#include "options/KeyMap.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include "config/StringTable.h"
#include "platform/BoundedRead.h"
#include "platform/Paths.h"

namespace keymap {

namespace {

// One row of kKeys; keypad true pairs the Qt key with Qt::KeypadModifier, which keeps keypad and
// main keys apart in both directions (0x6B is keypad Plus, 0xBB is the main Equal key).
struct KeyPair {
    uint16_t vk;
    Qt::Key key;
    bool keypad;
};

// Virtual-key codes with a Qt key. Keypad keys carry Qt's keypad modifier;
// the punctuation codes are those of a US layout.
const KeyPair kKeys[] = {
    {0x08, Qt::Key_Backspace, false}, {0x09, Qt::Key_Tab, false}, {0x0C, Qt::Key_Clear, false},
    {0x0D, Qt::Key_Return, false}, {0x13, Qt::Key_Pause, false}, {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false}, {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false}, {0x22, Qt::Key_PageDown, false}, {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false}, {0x25, Qt::Key_Left, false}, {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false}, {0x28, Qt::Key_Down, false}, {0x29, Qt::Key_Select, false},
    {0x2B, Qt::Key_Execute, false}, {0x2C, Qt::Key_Print, false}, {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false}, {0x2F, Qt::Key_Help, false},
    {0x5D, Qt::Key_Menu, false}, {0x5F, Qt::Key_Sleep, false},
    {0x6A, Qt::Key_Asterisk, true}, {0x6B, Qt::Key_Plus, true}, {0x6C, Qt::Key_Comma, true},
    {0x6D, Qt::Key_Minus, true}, {0x6E, Qt::Key_Period, true}, {0x6F, Qt::Key_Slash, true},
    {0x90, Qt::Key_NumLock, false}, {0x91, Qt::Key_ScrollLock, false},
    {0xA6, Qt::Key_Back, false}, {0xA7, Qt::Key_Forward, false}, {0xA8, Qt::Key_Refresh, false},
    {0xA9, Qt::Key_Stop, false}, {0xAA, Qt::Key_Search, false}, {0xAB, Qt::Key_Favorites, false},
    {0xAC, Qt::Key_HomePage, false}, {0xAD, Qt::Key_VolumeMute, false},
    {0xAE, Qt::Key_VolumeDown, false}, {0xAF, Qt::Key_VolumeUp, false},
    {0xB0, Qt::Key_MediaNext, false}, {0xB1, Qt::Key_MediaPrevious, false},
    {0xB2, Qt::Key_MediaStop, false}, {0xB3, Qt::Key_MediaTogglePlayPause, false},
    {0xB4, Qt::Key_LaunchMail, false},
    {0xBA, Qt::Key_Semicolon, false}, {0xBB, Qt::Key_Equal, false}, {0xBC, Qt::Key_Comma, false},
    {0xBD, Qt::Key_Minus, false}, {0xBE, Qt::Key_Period, false}, {0xBF, Qt::Key_Slash, false},
    {0xC0, Qt::Key_QuoteLeft, false}, {0xDB, Qt::Key_BracketLeft, false},
    {0xDC, Qt::Key_Backslash, false}, {0xDD, Qt::Key_BracketRight, false},
    {0xDE, Qt::Key_Apostrophe, false}, {0xE2, Qt::Key_Less, false},
};

// What Qt reports for a key pressed with Shift on a US layout, and the
// virtual key it was.
struct ShiftedPair {
    Qt::Key symbol;
    uint16_t vk;
};
// Searched in order and first match wins; a symbol such as Key_Asterisk is also a keypad row of
// kKeys (0x6A), so which table answers depends on the modifiers QtKeyToVk sees.
const ShiftedPair kShifted[] = {
    {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32}, {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35}, {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39}, {Qt::Key_ParenRight, 0x30},
    {Qt::Key_Colon, 0xBA}, {Qt::Key_Plus, 0xBB}, {Qt::Key_Less, 0xBC}, {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Greater, 0xBE}, {Qt::Key_Question, 0xBF}, {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Bar, 0xDC}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_QuoteDbl, 0xDE}, {Qt::Key_Backtab, 0x09},
};

// The signed 32-bit entry count that starts the file.
constexpr int kHeaderSize = 4;

} // namespace

QKeyCombination VkToQtKey(uint16_t vk)
{
    // Main-row digits, e.g. 0x35 gives Key_5; letters follow the same offset scheme from 0x41.
    if (vk >= 0x30 && vk <= 0x39)
        return QKeyCombination(Qt::Key(Qt::Key_0 + (vk - 0x30)));
    if (vk >= 0x41 && vk <= 0x5A)
        return QKeyCombination(Qt::Key(Qt::Key_A + (vk - 0x41)));
    if (vk >= 0x60 && vk <= 0x69)
        return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + (vk - 0x60)));
    // 24 codes from 0x70 to 0x87 map to F1..F24, e.g. 0x72 gives Key_F3.
    if (vk >= 0x70 && vk <= 0x87)
        return QKeyCombination(Qt::Key(Qt::Key_F1 + (vk - 0x70)));
    for (const KeyPair& p : kKeys)
        if (p.vk == vk)
            return p.keypad ? QKeyCombination(Qt::KeypadModifier, p.key) : QKeyCombination(p.key);
    // Codes outside the ranges and not in kKeys; callers test for Key_unknown.
    return QKeyCombination(Qt::Key_unknown);
}

uint16_t QtKeyToVk(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return uint16_t(0x60 + (key - Qt::Key_0));
        // Keypad Enter shares 0x0D with Return, so the file cannot tell the two apart.
        if (key == Qt::Key_Enter || key == Qt::Key_Return)
            return 0x0D;
        // Only keypad rows are searched here, so keypad Plus gives 0x6B rather than the main key's
        // 0xBB.
        for (const KeyPair& p : kKeys)
            if (p.keypad && p.key == key)
                return p.vk;
        // Keypad keys without a keypad code of their own (Home, arrows, ...
        // with Num Lock off) are the keys they stand for.
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint16_t(0x30 + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint16_t(0x41 + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint16_t(0x70 + (key - Qt::Key_F1));
    if (key == Qt::Key_Enter)
        return 0x0D;
    // With Shift down Qt reports the symbol; the key is what was pressed.
    if (modifiers.testFlag(Qt::ShiftModifier))
        for (const ShiftedPair& s : kShifted)
            if (s.symbol == key)
                return s.vk;
    // Only non-keypad rows: a keypad symbol that reached here without the keypad modifier takes
    // the main key's code.
    for (const KeyPair& p : kKeys)
        if (!p.keypad && p.key == key)
            return p.vk;
    // A shifted symbol reported without Shift still gives the code of its key, e.g. "!" gives
    // 0x31.
    for (const ShiftedPair& s : kShifted)
        if (s.symbol == key)
            return s.vk;
    // 0 means no code; FromSequence and CHotKeyEdit treat it as failure.
    return 0;
}

// Meta and the keypad modifier are dropped; Ctrl+Shift gives 0x01 | 0x04 | 0x08 = 0x0D.
uint8_t FlagsFromModifiers(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = FlagVirtKey;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= FlagShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= FlagCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= FlagAlt;
    return flags;
}

// FlagVirtKey and FlagLast have no Qt counterpart and are ignored.
Qt::KeyboardModifiers ModifiersFromFlags(uint8_t flags)
{
    Qt::KeyboardModifiers m;
    if (flags & FlagShift)
        m |= Qt::ShiftModifier;
    if (flags & FlagCtrl)
        m |= Qt::ControlModifier;
    if (flags & FlagAlt)
        m |= Qt::AltModifier;
    return m;
}

QKeySequence ToSequence(uint8_t flags, uint16_t vk)
{
    const QKeyCombination k = VkToQtKey(vk);
    if (k.key() == Qt::Key_unknown)
        return QKeySequence();
    // The keypad modifier comes from the code and the rest from the flags, e.g. flags 0x09 and vk
    // 0x6B give Ctrl+Keypad Plus.
    return QKeySequence(QKeyCombination(k.keyboardModifiers() | ModifiersFromFlags(flags), k.key()));
}

bool FromSequence(const QKeySequence& sequence, int command, Accel* out)
{
    if (sequence.isEmpty())
        return false;
    // Only the first combination counts; further chords of a sequence are lost, and `out` is
    // written only on success.
    const QKeyCombination k = sequence[0];
    const uint16_t vk = QtKeyToVk(k.key(), k.keyboardModifiers());
    if (!vk)
        return false;
    // The keypad modifier is not kept in the flags; it is carried by the virtual-key code itself.
    out->flags = FlagsFromModifiers(k.keyboardModifiers());
    out->key = vk;
    out->command = command;
    return true;
}

QString AccelText(uint8_t flags, uint16_t vk)
{
    QString text;
    if (flags & FlagCtrl)
        text += QLatin1String("Ctrl+");
    if (flags & FlagShift)
        text += QLatin1String("Shift+");
    if (flags & FlagAlt)
        text += QLatin1String("Alt+");
    const QKeyCombination k = VkToQtKey(vk);
    if (k.key() == Qt::Key_unknown)
        return text + QLatin1String("0x") + QString::number(vk, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    // Modifiers come from the flags above in fixed order; `k` adds only the keypad modifier to the
    // key name.
    return text + QKeySequence(k).toString(QKeySequence::PortableText);
}

// Keeps the order of `defaults` and silently drops bindings whose key has no virtual-key code.
QVector<Accel> BuiltInTable(const QVector<KeyBinding>& defaults)
{
    QVector<Accel> table;
    for (const KeyBinding& b : defaults) {
        Accel a;
        if (FromSequence(b.key, b.command, &a))
            table.append(a);
    }
    return table;
}

bool ParseKeyMap(const QByteArray& data, QVector<Accel>* out)
{
    if (data.size() < kHeaderSize)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint32 n = qFromLittleEndian<qint32>(bytes);
    // A negative or too large count is rejected before the size check; N = 2 needs exactly 4 + 12
    // = 16 bytes, so any trailing or missing byte rejects the whole file.
    if (n < 0 || n >= kFileEntryLimit || data.size() != kHeaderSize + qint64(kEntrySize) * n)
        return false;
    QVector<Accel> entries;
    entries.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        // Byte 1 of each entry is skipped; it is written as 0.
        const uchar* e = bytes + kHeaderSize + kEntrySize * i;
        Accel a;
        a.flags = e[0];
        a.key = qFromLittleEndian<quint16>(e + 2);
        // Read as unsigned 16 bits, so commands from a file lie in 0..65535.
        a.command = qFromLittleEndian<quint16>(e + 4);
        entries.append(a);
    }
    *out = entries;
    // `out` is replaced only after every entry has been decoded.
    return true;
}

QByteArray SerializeKeyMap(const QVector<Accel>& entries)
{
    // Zero-filled, so the padding byte is 0 before the loop sets it.
    QByteArray data(kHeaderSize + kEntrySize * entries.size(), '\0');
    auto* bytes = reinterpret_cast<uchar*>(data.data());
    // No count limit is checked here; WriteKeyMapFile refuses tables that would not parse back.
    qToLittleEndian<qint32>(qint32(entries.size()), bytes);
    for (int i = 0; i < entries.size(); ++i) {
        uchar* e = bytes + kHeaderSize + kEntrySize * i;
        e[0] = entries[i].flags;
        e[1] = 0;
        qToLittleEndian<quint16>(entries[i].key, e + 2);
        // The command is stored as its low 16 bits.
        qToLittleEndian<quint16>(quint16(entries[i].command), e + 4);
    }
    return data;
}

bool ReadKeyMapFile(const QString& path, QVector<Accel>* out)
{
    // Only a regular file no longer than the largest valid one: a FIFO or a
    // device put in its place must not stop the start.
    const qint64 limit = kHeaderSize + qint64(kEntrySize) * (kFileEntryLimit - 1);
    const BoundedReadResult read = ReadRegularFile(path, limit);
    // Parsing runs only when the bounded read succeeded.
    return read.ok && ParseKeyMap(read.data, out);
}

bool WriteKeyMapFile(const QString& path, const QVector<Accel>& entries, QString* reason)
{
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Checked before the file is opened, so an oversized table leaves the existing file as it was.
    if (entries.size() >= kFileEntryLimit)
        return fail(FormatUi(TranslatedUiString(2540, "Too many shortcuts: at most %d can be saved."), {QString::number(kFileEntryLimit - 1)}));
    // QSaveFile writes a temporary file and replaces `path` only on commit; if it is not
    // committed, the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(FormatUi(TranslatedUiString(2541, "%s cannot be written: %s"), {path, file.errorString()}));
    const QByteArray data = SerializeKeyMap(entries);
    // A short write or a failed commit gives the same message, with the device's error text.
    if (file.write(data) != data.size() || !file.commit())
        return fail(FormatUi(TranslatedUiString(2541, "%s cannot be written: %s"), {path, file.errorString()}));
    return true;
}

QString KeyMapPath()
{
    // The map is kept next to the program, not in a per-user location.
    return paths::ProgramDir() + QStringLiteral("/keymap.key");
}

QVector<Accel> LoadTable(const QString& path, const QVector<KeyBinding>& defaults,
                         const QVector<Accel>& toolShortcuts)
{
    QVector<Accel> table;
    // An invalid file is not merged with the defaults; the whole built-in table is used instead.
    if (!ReadKeyMapFile(path, &table))
        table = BuiltInTable(defaults);
    // The first 80 tool shortcuts at most; fewer are taken as they are.
    table.append(toolShortcuts.mid(0, kMaxToolShortcuts));
    return table;
}

namespace {
// Entries that get their key: the first entry of each key, known keys only.
QVector<const Accel*> Usable(const QVector<Accel>& table)
{
    // Returns pointers into `table`, valid only while that vector is alive and unchanged; both
    // callers use them at once.
    QVector<const Accel*> used;
    QSet<quint32> taken;
    for (const Accel& a : table) {
        // Unknown keys are skipped before being marked taken, so they never block a later entry
        // with a known key.
        if (ToSequence(a.flags, a.key).isEmpty())
            continue;
        // Modifier bits in the upper half and the code in the lower, ignoring FlagVirtKey; Ctrl+S
        // (flags 0x09, vk 0x53) gives 0x00080053.
        const quint32 id = (quint32(a.flags & kModifierFlags) << 16) | a.key;
        if (taken.contains(id))
            continue;
        taken.insert(id);
        used.append(&a);
    }
    return used;
}
} // namespace

QVector<KeyBinding> ToBindings(const QVector<Accel>& table)
{
    QVector<KeyBinding> bindings;
    for (const Accel* a : Usable(table)) {
        // The keypad Enter binding is added before the main one, so a command's last binding is
        // still its main key.
        if (a->key == 0x0D) {
            const Qt::KeyboardModifiers m = ModifiersFromFlags(a->flags) | Qt::KeypadModifier;
            bindings.append({a->command, QKeySequence(QKeyCombination(m, Qt::Key_Enter))});
        }
        bindings.append({a->command, ToSequence(a->flags, a->key)});
    }
    return bindings;
}

QHash<int, QString> MenuKeyTexts(const QVector<Accel>& table)
{
    QHash<int, QString> texts;
    // Later entries overwrite earlier ones, so each command shows its last usable shortcut.
    for (const Accel* a : Usable(table))
        texts[a->command] = AccelText(a->flags, a->key);
    return texts;
}

} // namespace keymap
