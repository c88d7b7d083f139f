// libFuzzer target for the keymap.key reader: arbitrary bytes (truncated,
// oversized, garbage) go through the parser and, as a file, through the file
// reader; both must agree, a valid file must write back byte for byte, and
// every parsed entry must convert to bindings and texts. Built and run by
// scripts/fuzz-keymap.sh; not part of the test suite.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "options/KeyMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    QVector<keymap::Accel> parsed;
    const bool valid = keymap::ParseKeyMap(bytes, &parsed);
    if (valid) {
        // Written back, only the padding byte of each entry may differ.
        QByteArray expected = bytes;
        for (int i = 5; i < expected.size(); i += keymap::kEntrySize)
            expected[i] = 0;
        if (keymap::SerializeKeyMap(parsed) != expected)
            std::abort();
    }
    if (!valid && !parsed.isEmpty())
        std::abort();

    static const QString path = QStringLiteral("/tmp/keymap_fuzz_%1.key").arg(::getpid());
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QVector<keymap::Accel> read;
    if (keymap::ReadKeyMapFile(path, &read) != valid || read != parsed)
        std::abort();

    const QVector<keymap::Accel> table = keymap::LoadTable(path, {}, parsed);
    const QVector<KeyBinding> bindings = keymap::ToBindings(table);
    const QHash<int, QString> texts = keymap::MenuKeyTexts(table);
    for (const keymap::Accel& a : parsed)
        (void)keymap::AccelText(a.flags, a.key);
    (void)bindings;
    (void)texts;
    return 0;
}
