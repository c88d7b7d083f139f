// libFuzzer target for the command-line splitter and parser
// (src/app/CommandLine.*): any text splits and parses, and every file comes
// out as an absolute path. Built and run by scripts/fuzz-config.sh.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    static const bool quiet = [] {
        commandline::SetDebugOutput([](const QString&) {});
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(raw), int(size));
    const QStringList args = commandline::Split(text, true);
    (void)commandline::Split(text, false);
    for (const commandline::FileRequest& r : commandline::Parse(args, QStringLiteral("/tmp"), true))
        if (!r.path.startsWith(QLatin1Char('/')))
            abort();
    // Arguments as a shell would pass them: NUL-free pieces of the input.
    (void)commandline::Parse(text.split(QChar(0)), QStringLiteral("/nonexistent/base"), false);
    for (const QString& a : args)
        (void)commandline::IsHelpSwitch(a);
    return 0;
}
