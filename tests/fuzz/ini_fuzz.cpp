// libFuzzer target for the settings reader and writer (src/platform/IniFile.*):
// any bytes parse, every section and key can be read, and what is written is
// read back exactly (line breaks and NULs become blanks). Built and run by
// scripts/fuzz-config.sh.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "platform/IniFile.h"

namespace {

// What a written value reads back as: line breaks and NULs become blanks.
QString Stored(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QChar(0), QLatin1Char(' '));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/scrivlet-ini-fuzz-%1.ini").arg(::getpid());
    const QByteArray data(reinterpret_cast<const char*>(raw), int(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(data);
    }
    IniFile ini(path);
    int visited = 0;
    for (const QString& section : ini.SectionNames()) {
        QStringList lines;
        (void)ini.ReadSection(section, lines);
        for (const QString& key : ini.KeyNames(section)) {
            if (++visited > 16)
                break;
            (void)ini.ReadInt(section, key, 0);
            const QString value = ini.ReadString(section, key, QString(), -1);
            // Reading back what was written gives it exactly.
            if (ini.WriteString(section, key, value) &&
                IniFile(path).ReadString(section, key, QString(), -1) != Stored(value))
                abort();
        }
    }
    // A value made of the input itself.
    const QString value = QString::fromUtf8(data.left(200));
    if (ini.WriteString(QStringLiteral("FUZZ"), QStringLiteral("Value"), value) &&
        IniFile(path).ReadString(QStringLiteral("FUZZ"), QStringLiteral("Value"), QString(), -1) != Stored(value))
        abort();
    (void)IniFile::ParseInt(QString::fromUtf8(data.left(64)));
    return 0;
}
