// Command-line parsing of the editor.
#include "app/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <climits>

namespace commandline {

namespace {

// Holds the one sink that SetDebugOutput stores and DebugOutput reads. Being a function-local
// static, it is built on first call.
std::function<void(const QString&)>& Sink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

void DebugOutput(const QString& text)
{
    // An empty sink (never set, or reset with an empty function) falls back to qDebug. Only that
    // path trims, so a custom sink receives the trailing newline the caller adds.
    if (Sink())
        Sink()(text);
    else
        qDebug().noquote() << text.trimmed();
}

// Only space and tab separate arguments in Split; newlines and other whitespace stay inside an
// argument.
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

bool IsSwitch(const QString& arg)
{
    if (arg.isEmpty())
        return false;
    // A leading "-" always makes a switch, so a file named "-x" has to be given as "./-x" or by
    // its absolute path.
    if (arg[0] == QLatin1Char('-'))
        return true;
    if (arg[0] == QLatin1Char('/')) {
        // Absolute paths begin with "/" here: only a "/" argument with no
        // further "/" that names nothing on disk is a switch ("/x", "/line:4").
        return arg.indexOf(QLatin1Char('/'), 1) < 0 && !QFileInfo::exists(arg);
    }
    // A backslash start is a switch ("\x", or a lone "\") unless a second backslash follows, as in
    // "\\server\share", which stays a path.
    return arg[0] == QLatin1Char('\\') && !(arg.size() > 1 && arg[1] == QLatin1Char('\\'));
}

// One "%d" of sscanf: blanks, optional sign, digits. On success stores the
// value (clamped to the int range rather than overflowing) and advances p;
// without digits leaves both alone.
bool ScanInt(const char*& p, int& out)
{
    const char* q = p;
    while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r' || *q == '\v' || *q == '\f')
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    // Without a digit after the optional sign, p stays where it was even though blanks or a sign
    // were skipped. So "-line:+,3" changes neither line nor column.
    if (*q < '0' || *q > '9')
        return false;
    long long v = 0;
    // Digits past INT_MAX are still consumed but no longer added, so the long long cannot
    // overflow. For example, "99999999999" stops growing at 9999999999 and clamps to INT_MAX, and
    // "-3000000000" clamps to INT_MIN.
    for (; *q >= '0' && *q <= '9'; ++q)
        if (v <= INT_MAX)
            v = v * 10 + (*q - '0');
    if (negative)
        v = -v;
    out = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    p = q;
    return true;
}

} // namespace

void SetDebugOutput(std::function<void(const QString&)> sink)
{
    Sink() = std::move(sink);
}

QStringList Split(const QString& cmd, bool programFirst)
{
    QStringList args;
    const int n = cmd.size();
    int i = 0;
    while (i < n && IsBlank(cmd[i]))
        ++i;

    // The program token uses simpler rules than the arguments: backslashes are literal. So "C:\a
    // b\p.exe" x yields C:\a b\p.exe and then x.
    if (programFirst && i < n) {
        QString prog;
        if (cmd[i] == QLatin1Char('"')) {
            ++i;
            while (i < n && cmd[i] != QLatin1Char('"'))
                prog += cmd[i++];
            if (i < n)
                ++i; // closing quote
        } else {
            while (i < n && !IsBlank(cmd[i]))
                prog += cmd[i++];
        }
        // Appended even when empty (a leading "" gives an empty first entry). An all-blank command
        // yields no entry at all.
        args.append(prog);
    }

    while (true) {
        while (i < n && IsBlank(cmd[i]))
            ++i;
        if (i >= n)
            break;
        QString arg;
        bool inQuotes = false;
        while (i < n) {
            QChar c = cmd[i];
            if (!inQuotes && IsBlank(c))
                break;
            if (c == QLatin1Char('\\')) {
                // A backslash run is counted before the next character decides its meaning. For
                // example, a\\\"b has three backslashes before a quote (odd), giving a\"b. Two
                // backslashes before a quote give one backslash, and the quote then toggles.
                // Backslashes not followed by a quote are copied as they are.
                int count = 0;
                while (i < n && cmd[i] == QLatin1Char('\\')) {
                    ++count;
                    ++i;
                }
                if (i < n && cmd[i] == QLatin1Char('"')) {
                    arg += QString(count / 2, QLatin1Char('\\'));
                    if (count % 2) {
                        arg += QLatin1Char('"');
                        ++i;
                    }
                    // even: the quote is handled by the next round
                } else {
                    arg += QString(count, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes yields one literal quote and stays quoted: "a""b"
                // gives a"b.
                if (inQuotes && i + 1 < n && cmd[i + 1] == QLatin1Char('"')) {
                    arg += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                // A lone quote only toggles grouping and is dropped, so ab"c d"e is the single
                // argument abc de.
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        // An argument made only of quotes ("") is appended as an empty string; Parse skips such
        // arguments.
        args.append(arg);
    }
    return args;
}

QList<FileRequest> Parse(const QStringList& args, const QString& baseDirectory, bool skipFirst)
{
    QList<FileRequest> files;
    const QString base = baseDirectory.isEmpty() ? QDir::currentPath() : baseDirectory;
    // Line and column persist across the loop. Each file takes the values of the last -line:
    // switch before it, and files before any such switch get -1.
    int line = -1, column = -1;
    for (int i = skipFirst ? 1 : 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.isEmpty())
            continue; // names no file
        if (IsSwitch(arg)) {
            // Switches are compared in the 8-bit code page, lower case.
            QByteArray sw = cp::QStringToAnsi(arg).toLower();
            // mid(1) skips the switch character, so -line:, /line: and \line: all match, in any
            // case. Offset 6 below is that character plus "line:".
            if (sw.mid(1).startsWith("line:")) {
                // "%d,%d": a field that does not parse leaves its value as it was.
                const char* p = sw.constData() + 6;
                if (ScanInt(p, line) && *p == ',') {
                    ++p;
                    ScanInt(p, column);
                }
            } else if (sw.size() < 2 || sw[1] != 'l') {
                DebugOutput(QStringLiteral("invalid command switch: %1\n").arg(arg));
            }
            continue;
        }
        QString path = arg;
        // When QUrl treats the argument as a local file it becomes that path; otherwise the text
        // is used as written and combined with the base.
        if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
            QUrl url(path);
            if (url.isLocalFile())
                path = url.toLocalFile();
        }
        FileRequest req;
        req.path = paths::CombinePath(base, path);
        req.line = line;
        req.column = column;
        files.append(req);
    }
    return files;
}

bool IsHelpSwitch(const QString& arg)
{
    // The comparison is exact and case-sensitive, so "-H" or "/H" is not a help switch.
    return arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("-?")
        || arg == QLatin1String("/?") || arg == QLatin1String("\\?");
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: scrivlet [-line:L[,C]] [FILE]...\n"
        "Opens the files in Scrivlet; a running Scrivlet opens them in its own window.\n"
        "\n"
        "  -line:L[,C]  put the caret of the files that follow on line L (0 is the\n"
        "               first line), character C (1 is the line start)\n"
        "  --version    print the version and exit\n"
        "  --help       print this text and exit\n");
}

} // namespace commandline
