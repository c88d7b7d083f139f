// libFuzzer target for the .editorconfig reader (src/editor/EditorConfigFile.*):
// any file is read or refused without a crash, and matching its sections
// stays within the work budget. The first input line is also tried as a
// section name against paths made from the rest. Built and run by
// scripts/fuzz-config.sh.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

#include "editor/EditorConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/scrivlet-editorconfig-fuzz-%1").arg(::getpid());
        QDir().mkpath(f + QStringLiteral("/sub/deep"));
        return f;
    }();
    const QByteArray data(reinterpret_cast<const char*>(raw), int(size));
    {
        QFile f(folder + QStringLiteral("/sub/.editorconfig"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write("root = true\n");
        f.write(data);
    }
    for (const char* name : {"/sub/a.c", "/sub/deep/file1.py", "/sub/{x}.md"}) {
        std::map<std::string, std::string> values;
        QString error;
        if (!editorconfig::ReadProperties(folder + QLatin1String(name), values, &error) && !values.empty())
            abort();  // a failed read leaves nothing behind
    }
    const qsizetype cut = data.indexOf('\n');
    if (cut >= 0) {
        const std::string section = data.left(cut).toStdString();
        const std::string path = "/f/" + data.mid(cut + 1, 300).toStdString();
        qint64 budget = 10 * 1000 * 1000;
        (void)editorconfig::SectionMatches("/f/", section, path, &budget);
    }
    return 0;
}
