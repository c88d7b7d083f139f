/*
 * Checks the key map: converting between key codes with modifier flags, Qt key sequences and menu
 * text, and reading and writing the binary keymap.key file. The file holds a 4-byte little-endian
 * entry count followed by exactly that many 6-byte entries. A file of any other size, a negative
 * count or too many entries is refused whole. LoadTable takes a valid file in place of the
 * built-in table, then appends tool shortcuts up to kMaxToolShortcuts. ToBindings turns a table
 * into key bindings, where the first entry for a key wins. MenuKeyTexts picks the text shown in
 * menus. Writing either replaces the file completely or leaves the old one as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

#include "as_nobody.h"
#include "in_child.h"
#include "config/CommandIds.h"
#include "options/KeyMap.h"

using namespace keymap;

namespace {

// Builds one 6-byte entry: byte 0 is the flags, byte 1 stays zero, bytes 2–3 hold the key and
// bytes 4–5 the command, both little-endian.
QByteArray Entry(uint8_t flags, uint16_t key, uint16_t command)
{
    QByteArray e(6, '\0');
    e[0] = char(flags);
    qToLittleEndian<quint16>(key, e.data() + 2);
    qToLittleEndian<quint16>(command, e.data() + 4);
    return e;
}

// Builds the 4-byte little-endian signed count that starts a file; a negative value is kept as is,
// so refusal of bad counts can be tested.
QByteArray Count(qint32 n)
{
    QByteArray c(4, '\0');
    qToLittleEndian<qint32>(n, c.data());
    return c;
}

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open is reported but the
// calling test carries on.
void WriteBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Matches on both the command and the key, because one command may hold several keys.
bool HasBinding(const QVector<KeyBinding>& table, int command, const QString& key)
{
    for (const KeyBinding& b : table)
        if (b.command == command && b.key == QKeySequence(key))
            return true;
    return false;
}

} // namespace

// Every family of keys converts both ways, and names itself as the menus
// show it (modifiers Ctrl, Shift, Alt in this order).
TEST(KeyMap, VirtualKeysConvertBothWaysAndName)
{
    // Each case is checked three ways: ToSequence must equal the portable-text sequence,
    // FromSequence must give back the same key and flags, and AccelText must give the menu text.
    // The sequence side puts Alt before Shift, while the menu text puts Shift before Alt.
    struct Case {
        uint8_t flags;
        uint16_t vk;
        const char* sequence;
        const char* text;
    } cases[] = {
        {FlagVirtKey | FlagCtrl, 0x53, "Ctrl+S", "Ctrl+S"},
        {FlagVirtKey | FlagCtrl | FlagShift, 0x30, "Ctrl+Shift+0", "Ctrl+Shift+0"},
        {FlagVirtKey | FlagCtrl | FlagShift | FlagAlt, 0x58, "Ctrl+Alt+Shift+X", "Ctrl+Shift+Alt+X"},
        {FlagVirtKey | FlagAlt | FlagShift, 0x73, "Alt+Shift+F4", "Shift+Alt+F4"},
        {FlagVirtKey, 0x87, "F24", "F24"},
        {FlagVirtKey, 0x21, "PgUp", "PgUp"},
        {FlagVirtKey, 0x22, "PgDown", "PgDown"},
        {FlagVirtKey, 0x23, "End", "End"},
        {FlagVirtKey, 0x24, "Home", "Home"},
        {FlagVirtKey | FlagCtrl, 0x26, "Ctrl+Up", "Ctrl+Up"},
        {FlagVirtKey, 0x25, "Left", "Left"},
        {FlagVirtKey, 0x2D, "Ins", "Ins"},
        {FlagVirtKey, 0x2E, "Del", "Del"},
        {FlagVirtKey | FlagCtrl, 0x0D, "Ctrl+Return", "Ctrl+Return"},
        {FlagVirtKey | FlagCtrl, 0x09, "Ctrl+Tab", "Ctrl+Tab"},
        {FlagVirtKey, 0x60, "Num+0", "Num+0"},
        {FlagVirtKey, 0x69, "Num+9", "Num+9"},
        {FlagVirtKey, 0x6A, "Num+*", "Num+*"},
        {FlagVirtKey, 0x6B, "Num++", "Num++"},
        {FlagVirtKey, 0x6D, "Num+-", "Num+-"},
        {FlagVirtKey, 0x6E, "Num+.", "Num+."},
        {FlagVirtKey, 0x6F, "Num+/", "Num+/"},
        {FlagVirtKey | FlagCtrl, 0xDD, "Ctrl+]", "Ctrl+]"},
        {FlagVirtKey | FlagCtrl, 0xDB, "Ctrl+[", "Ctrl+["},
        {FlagVirtKey, 0xBA, ";", ";"},
        {FlagVirtKey, 0xBB, "=", "="},
        {FlagVirtKey, 0xBC, ",", ","},
        {FlagVirtKey, 0xBD, "-", "-"},
        {FlagVirtKey, 0xBE, ".", "."},
        {FlagVirtKey, 0xBF, "/", "/"},
        {FlagVirtKey, 0xC0, "`", "`"},
        {FlagVirtKey, 0xDC, "\\", "\\"},
        {FlagVirtKey, 0xDE, "'", "'"},
        {FlagVirtKey | FlagCtrl | FlagShift, 0x20, "Ctrl+Shift+Space", "Ctrl+Shift+Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QKeySequence seq = ToSequence(c.flags, c.vk);
        // PortableText parses names such as Ctrl and PgUp the same way on every platform.
        EXPECT_EQ(seq, QKeySequence(QString::fromLatin1(c.sequence), QKeySequence::PortableText));
        Accel back;
        ASSERT_TRUE(FromSequence(seq, cmd::FileSave, &back));
        EXPECT_EQ(back.key, c.vk);
        EXPECT_EQ(back.flags, c.flags);
        EXPECT_EQ(AccelText(c.flags, c.vk), QString::fromLatin1(c.text));
    }
    // All letters, digits and function keys.
    for (uint16_t vk = 0x41; vk <= 0x5A; ++vk)
        EXPECT_EQ(QtKeyToVk(VkToQtKey(vk).key(), VkToQtKey(vk).keyboardModifiers()), vk);
    // Digits, like letters, must survive a trip through VkToQtKey and back; the range 0x60–0x87
    // then covers the keypad keys and function keys up to F24.
    for (uint16_t vk = 0x30; vk <= 0x39; ++vk)
        EXPECT_EQ(QtKeyToVk(VkToQtKey(vk).key(), VkToQtKey(vk).keyboardModifiers()), vk);
    for (uint16_t vk = 0x60; vk <= 0x87; ++vk)
        EXPECT_EQ(QtKeyToVk(VkToQtKey(vk).key(), VkToQtKey(vk).keyboardModifiers()), vk);

    // A key code with no mapping gives an empty sequence but still gets a menu text, the code in
    // hex, such as Ctrl+0xFF.
    EXPECT_TRUE(ToSequence(FlagVirtKey, 0xFF).isEmpty());
    EXPECT_EQ(AccelText(FlagVirtKey | FlagCtrl, 0xFF), QStringLiteral("Ctrl+0xFF"));
}

// What Qt reports while Shift (or the keypad) is down is the key pressed.
TEST(KeyMap, CapturedKeysMapToTheKeyPressed)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // With Shift held, Qt reports the shifted symbol, such as } or !; the map must give the key
    // that was pressed, here the ] key 0xDD and the digit 1 key 0x31.
    EXPECT_EQ(QtKeyToVk(Qt::Key_BraceRight, shift | Qt::ControlModifier), 0xDD);
    EXPECT_EQ(QtKeyToVk(Qt::Key_Exclam, shift), 0x31);
    EXPECT_EQ(QtKeyToVk(Qt::Key_ParenRight, shift), 0x30);
    EXPECT_EQ(QtKeyToVk(Qt::Key_Question, shift), 0xBF);
    EXPECT_EQ(QtKeyToVk(Qt::Key_Backtab, shift), 0x09);
    // With the keypad flag, Enter maps to the Return code 0x0D and Home to 0x24, but keypad 5 maps
    // to keypad code 0x65.
    EXPECT_EQ(QtKeyToVk(Qt::Key_Enter, Qt::KeypadModifier), 0x0D);
    EXPECT_EQ(QtKeyToVk(Qt::Key_Home, Qt::KeypadModifier), 0x24);
    EXPECT_EQ(QtKeyToVk(Qt::Key_5, Qt::KeypadModifier), 0x65);
    EXPECT_EQ(QtKeyToVk(Qt::Key_Plus, Qt::NoModifier), 0xBB);
    // A modifier pressed on its own is no key and maps to 0.
    EXPECT_EQ(QtKeyToVk(Qt::Key_Shift, shift), 0);
}

TEST(KeyMap, FileValidity)
{
    // Two entries make 4 + 2 × 6 = 16 bytes, so the "too long" and "short" cases are 17 and 15
    // bytes.
    const QByteArray two = Count(2) + Entry(0x09, 0x53, cmd::FileSave) + Entry(0x01, 0x72, cmd::SearchFindNext);
    struct Case {
        const char* name;
        QByteArray data;
        bool valid;
    } cases[] = {
        {"two entries", two, true},
        {"no entries", Count(0), true},
        {"empty", QByteArray(), false},
        {"short count", QByteArray(3, '\0'), false},
        {"one byte too long", two + 'x', false},
        {"one byte short", two.left(two.size() - 1), false},
        {"negative count", Count(-1) + QByteArray(2, '\0'), false},
        {"count 1000 with its size", Count(1000) + QByteArray(6000, '\x01'), false},
        {"count 999 with its size", Count(999) + QByteArray(5994, '\x01'), true},
        {"huge count", Count(0x7fffffff) + Entry(1, 0x41, 100), false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table starts with one entry so a refused parse can be seen to leave the output
        // untouched.
        QVector<Accel> parsed{{FlagVirtKey, 1, 1}};
        EXPECT_EQ(ParseKeyMap(c.data, &parsed), c.valid);
        if (!c.valid)
            EXPECT_EQ(parsed.size(), 1);   // untouched
        const QString path = dir.filePath(QStringLiteral("keymap.key"));
        // Reading the same bytes from a file must give the same verdict as parsing them.
        WriteBytes(path, c.data);
        QVector<Accel> read;
        EXPECT_EQ(ReadKeyMapFile(path, &read), c.valid);
    }
    QVector<Accel> parsed;
    ASSERT_TRUE(ParseKeyMap(two, &parsed));
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0], (Accel{0x09, 0x53, cmd::FileSave}));
    EXPECT_EQ(parsed[1], (Accel{0x01, 0x72, cmd::SearchFindNext}));
    // Serializing the parsed entries must give back the exact input bytes.
    EXPECT_EQ(SerializeKeyMap(parsed), two);
    EXPECT_FALSE(ReadKeyMapFile(dir.filePath(QStringLiteral("missing.key")), &parsed));
}

// A FIFO, a device or a folder named keymap.key (directly or through a link)
// is refused at once: opening a FIFO would wait for a writer forever and
// stop the start.
TEST(KeyMap, NonRegularFilesAreRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    // A FIFO, a link to one, a link to /dev/zero and a folder must each be refused. Each read is
    // run through testutil::InChild, which must return true.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.constData(), QFile::encodeName(dir.filePath(QStringLiteral("fifo.key"))).constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath(QStringLiteral("zero.key"))).constData()), 0);
    for (const QString& path : {QFile::decodeName(fifo), dir.filePath(QStringLiteral("fifo.key")),
                                dir.filePath(QStringLiteral("zero.key")), dir.path()}) {
        EXPECT_TRUE(testutil::InChild([&] {
            QVector<Accel> read;
            return !ReadKeyMapFile(path, &read);
        })) << qPrintable(path);
    }
}

// A valid file replaces the built-in table (no merging); an invalid one is
// ignored as a whole and left as it is; tool shortcuts follow, at most 80.
TEST(KeyMap, LoadTableTakesTheFileOrTheBuiltInTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keymap.key"));
    QVector<Accel> tools;
    // 90 tool shortcuts, more than kMaxToolShortcuts, so the cap is exercised; keys and commands
    // repeat in cycles of 26 and 30.
    for (int i = 0; i < 90; ++i)
        tools.append({FlagVirtKey | FlagAlt, uint16_t(0x41 + i % 26), cmd::ToolFirst + i % 30});

    const QVector<KeyBinding> defaults = {{cmd::FileSave, QKeySequence(QStringLiteral("Ctrl+S"))},
                                          {cmd::SearchReplace, QKeySequence(QStringLiteral("Ctrl+R"))}};
    // With no file present the result is exactly BuiltInTable of the defaults, and no tools are
    // passed.
    QVector<Accel> builtIn = LoadTable(path, defaults, {});
    EXPECT_EQ(builtIn, BuiltInTable(defaults));
    ASSERT_EQ(builtIn.size(), 2);
    EXPECT_TRUE(HasBinding(ToBindings(builtIn), cmd::FileSave, "Ctrl+S"));

    WriteBytes(path, Count(1) + Entry(0x09, 0x4B, cmd::FileSaveAs));
    QVector<Accel> table = LoadTable(path, defaults, tools);
    // The file's single entry comes first, then the capped tools. The defaults are dropped
    // entirely, so Ctrl+S for FileSave is gone.
    ASSERT_EQ(table.size(), 1 + kMaxToolShortcuts);
    EXPECT_EQ(table[0], (Accel{0x09, 0x4B, cmd::FileSaveAs}));
    EXPECT_EQ(table[1], tools[0]);
    const QVector<KeyBinding> bindings = ToBindings(table);
    EXPECT_TRUE(HasBinding(bindings, cmd::FileSaveAs, "Ctrl+K"));
    EXPECT_FALSE(HasBinding(bindings, cmd::FileSave, "Ctrl+S"));

    const QByteArray tooLong = Count(1) + Entry(0x09, 0x4B, cmd::FileSaveAs) + 'x';
    WriteBytes(path, tooLong);
    // A file one byte too long falls back to the built-in table. Reading it back checks that
    // loading leaves the file's bytes on disk unchanged.
    EXPECT_EQ(LoadTable(path, defaults, {}), BuiltInTable(defaults));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), tooLong);
}

// A key runs one command: the first entry with it keeps it (a second one
// would make the key do nothing at all). The menu shows a command's last
// usable shortcut; Return also binds the keypad's Enter.
TEST(KeyMap, BindingsKeepTheFirstOwnerOfAKey)
{
    // The second Ctrl+S must be dropped, because two owners of one key would leave it doing
    // nothing. The entry with an unknown key is left out of both bindings and menu texts.
    const QVector<Accel> table = {
        {0x09, 0x53, cmd::FileSave},        // Ctrl+S
        {0x09, 0x53, cmd::FileSaveAs},      // Ctrl+S again: lost
        {0x09, 0x4B, cmd::FileSaveAs},      // Ctrl+K
        {0x01, 0xFF, cmd::FileNew},         // unknown key: left out
        {0x09, 0x0D, cmd::CompleteWord},    // Ctrl+Return
        {0x01, 0x72, cmd::SearchFindNext},  // F3
        {0x01, 0x71, cmd::SearchFindNext},  // F2, shown
    };
    const QVector<KeyBinding> bindings = ToBindings(table);
    int ctrlS = 0;
    for (const KeyBinding& b : bindings)
        ctrlS += b.key == QKeySequence(QStringLiteral("Ctrl+S"));
    EXPECT_EQ(ctrlS, 1);
    EXPECT_TRUE(HasBinding(bindings, cmd::FileSave, "Ctrl+S"));
    EXPECT_TRUE(HasBinding(bindings, cmd::FileSaveAs, "Ctrl+K"));
    EXPECT_TRUE(HasBinding(bindings, cmd::CompleteWord, "Ctrl+Return"));
    // The Return entry also gives the keypad-Enter binding, and it keeps the Ctrl modifier.
    EXPECT_TRUE(HasBinding(bindings, cmd::CompleteWord, "Ctrl+Num+Enter"));
    for (const KeyBinding& b : bindings)
        EXPECT_NE(b.command, int(cmd::FileNew));

    // The menu shows a command's last usable shortcut, so SearchFindNext shows F2, which comes
    // after F3 in the table.
    const QHash<int, QString> texts = MenuKeyTexts(table);
    EXPECT_EQ(texts.value(cmd::FileSave), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(texts.value(cmd::FileSaveAs), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(texts.value(cmd::SearchFindNext), QStringLiteral("F2"));
    EXPECT_EQ(texts.value(cmd::CompleteWord), QStringLiteral("Ctrl+Return"));
    EXPECT_FALSE(texts.contains(cmd::FileNew));
}

TEST(KeyMap, WriteReplacesTheFileOrLeavesItWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keymap.key"));
    const QVector<Accel> entries = {{0x09, 0x53, cmd::FileSave}, {0x05, 0x72, cmd::SearchFindPrev}};
    ASSERT_TRUE(WriteKeyMapFile(path, entries));
    QVector<Accel> read;
    ASSERT_TRUE(ReadKeyMapFile(path, &read));
    EXPECT_EQ(read, entries);

    // 1000 entries would make a file that is ignored at the next start.
    QString reason;
    // 1000 entries would make a file that reading refuses, so the write is refused with a reason,
    // and the earlier file still reads back unchanged.
    EXPECT_FALSE(WriteKeyMapFile(path, QVector<Accel>(1000, Accel{0x01, 0x41, 100}), &reason));
    EXPECT_FALSE(reason.isEmpty());
    ASSERT_TRUE(ReadKeyMapFile(path, &read));
    EXPECT_EQ(read, entries);

    // A folder the user may not write to: nothing is written, the old file stays.
    testutil::GiveToNobody(dir.path());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    // Run as another user in a folder without write permission, the write must fail and give a
    // reason. The old file must still read back whole, so writing never damages it.
    EXPECT_TRUE(testutil::AsNobody([&] {
        QString why;
        const bool written = WriteKeyMapFile(path, {{0x01, 0x41, 100}}, &why);
        QVector<Accel> after;
        return testutil::Check(!written && !why.isEmpty() && ReadKeyMapFile(path, &after) && after == entries,
                               "unwritable folder");
    }));
    // Gives the owner write access again so the temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
