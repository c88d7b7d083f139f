#include "tools/ErrorScanner.h"

#include <QDir>
#include <cstring>

namespace {

// Digits at `at` (at most 9, so the value fits); the index after them, or
// -1 when there are none.
int Digits(const QString& s, int at, int* value)
{
    int i = at, v = 0;
    while (i < s.size() && i - at < 9 && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
    }
    if (i == at || (i < s.size() && s[i].isDigit()))
        return -1;
    *value = v;
    return i;
}

bool PythonForm(const QString& text, ToolError* out)
{
    // File "name", line N[, in function]
    static const QString kFile = QStringLiteral("File \"");
    static const QString kLine = QStringLiteral("\", line ");
    const QString t = text.trimmed();
    if (!t.startsWith(kFile))
        return false;
    const int close = t.indexOf(kLine, kFile.size());
    if (close <= kFile.size())
        return false;
    int line = 0;
    const int after = Digits(t, close + kLine.size(), &line);
    if (after < 0 || line <= 0)
        return false;
    out->file = t.mid(kFile.size(), close - kFile.size());
    out->line = line;
    out->column = 0;
    QString rest = t.mid(after);
    if (rest.startsWith(QLatin1Char(',')))
        rest.remove(0, 1);
    out->message = rest.trimmed();
    return true;
}

bool ColonForm(const QString& text, ToolError* out)
{
    // name:line[:col]: message, the first colon followed by a line number
    // and a colon ending the name (names may hold blanks and colons).
    for (int colon = text.indexOf(QLatin1Char(':')); colon >= 0; colon = text.indexOf(QLatin1Char(':'), colon + 1)) {
        if (colon + 1 >= text.size() || !text[colon + 1].isDigit())
            continue;
        // The first colon followed by a digit decides: a name does not go
        // on past a number that fails to end with a colon.
        int line = 0;
        const int after = Digits(text, colon + 1, &line);
        if (after < 0 || after >= text.size() || text[after] != QLatin1Char(':') || line <= 0)
            return false;
        const QString name = text.left(colon).trimmed();
        if (name.isEmpty())
            return false;
        int column = 0;
        int rest = after + 1;
        int colEnd = Digits(text, rest, &column);
        if (colEnd >= 0 && (colEnd == text.size() || text[colEnd] == QLatin1Char(':')))
            rest = colEnd == text.size() ? colEnd : colEnd + 1;
        else
            column = 0;
        out->file = name;
        out->line = line;
        out->column = column;
        out->message = text.mid(rest).trimmed();
        return true;
    }
    return false;
}

bool ParenForm(const QString& text, ToolError* out)
{
    // name(line[,col]): message
    const int open = text.indexOf(QLatin1Char('('));
    if (open <= 0)
        return false;
    int line = 0, column = 0;
    int at = Digits(text, open + 1, &line);
    if (at < 0 || line <= 0)
        return false;
    if (at < text.size() && text[at] == QLatin1Char(',')) {
        at = Digits(text, at + 1, &column);
        if (at < 0)
            return false;
    }
    if (at + 1 >= text.size() || text[at] != QLatin1Char(')') || text[at + 1] != QLatin1Char(':'))
        return false;
    const QString name = text.left(open).trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char(' ')))
        return false;
    out->file = name;
    out->line = line;
    out->column = column;
    out->message = text.mid(at + 2).trimmed();
    return true;
}

// make's "Entering directory 'X'" / "Leaving directory 'X'": +1 / -1 with
// the folder, 0 for other lines.
int MakeDirectory(const QString& text, QString* folder)
{
    static const QString kEnter = QStringLiteral("Entering directory ");
    static const QString kLeave = QStringLiteral("Leaving directory ");
    int at = text.indexOf(kEnter);
    int kind = 1;
    if (at >= 0) {
        at += kEnter.size();
    } else if ((at = text.indexOf(kLeave)) >= 0) {
        at += kLeave.size();
        kind = -1;
    } else {
        return 0;
    }
    // The name is quoted with ' or ` (or typographic quotes in some locales).
    if (at >= text.size())
        return 0;
    const QChar open = text[at];
    if (open != QLatin1Char('\'') && open != QLatin1Char('`') && open != QChar(0x2018) && open != QLatin1Char('"'))
        return 0;
    int close = text.size() - 1;
    while (close > at && text[close] != QLatin1Char('\'') && text[close] != QChar(0x2019)
           && text[close] != QLatin1Char('"'))
        --close;
    if (close <= at + 1)
        return 0;
    *folder = text.mid(at + 1, close - at - 1);
    return kind;
}

} // namespace

QString ToolError::Path() const
{
    if (file.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(file))
        return QDir::cleanPath(file);
    return QDir::cleanPath(QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(file));
}

bool ParseErrorLine(const QString& text, const QString& folder, ToolError* out)
{
    ToolError e;
    if (!PythonForm(text, &e) && !ColonForm(text, &e) && !ParenForm(text, &e))
        return false;
    e.folder = folder;
    if (out)
        *out = e;
    return true;
}

QByteArray StripEscapes(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size());
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1B) {
            if (i + 1 >= n)
                break;
            const char kind = line[i + 1];
            if (kind == '[') {   // CSI: parameters, then a final byte 0x40-0x7E
                i += 2;
                while (i < n && !(static_cast<unsigned char>(line[i]) >= 0x40 && static_cast<unsigned char>(line[i]) <= 0x7E))
                    ++i;
            } else if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
                // A string up to BEL or ESC \ (or the end of the line)
                i += 2;
                while (i < n && line[i] != '\007' && !(line[i] == '\033' && i + 1 < n && line[i + 1] == '\\'))
                    ++i;
                if (i < n && line[i] == '\033')
                    ++i;
            } else {
                ++i;   // ESC and one more byte
            }
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            continue;
        out.append(char(c));
    }
    return out;
}

ErrorScanner::ErrorScanner(const QString& folder) : baseFolder(folder) {}

QString ErrorScanner::Folder() const
{
    return makeFolders.isEmpty() ? baseFolder : makeFolders.last();
}

void ErrorScanner::Feed(const char* bytes, size_t len, const Sink& sink)
{
    const char* p = bytes;
    const char* end = bytes + len;
    if (len > 0 && pendingReturn) {
        // A carriage return ended the last piece: a redraw unless a line
        // end follows.
        pendingReturn = false;
        if (*p != '\n') {
            current.clear();
            skipping = false;
        }
    }
    while (p < end) {
        // Up to the next line end or carriage return.
        const char* stop = p;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        if (stop > p && !skipping) {
            const qsizetype room = kMaxLine - current.size();
            const qsizetype take = std::min<qsizetype>(room, stop - p);
            current.append(p, take);
            if (take < stop - p)
                skipping = true;
        }
        p = stop;
        if (p == end)
            break;
        if (*p == '\n') {
            Line(sink);
        } else {
            // A carriage return: the line is redrawn from its start, unless
            // it is the CR of a CR LF.
            if (p + 1 < end && p[1] == '\n') {
                ++p;
                Line(sink);
            } else if (p + 1 < end) {
                current.clear();
                skipping = false;
            } else {
                pendingReturn = true;   // decided by the next piece's first byte
            }
        }
        ++p;
    }
}

void ErrorScanner::Finish(const Sink& sink)
{
    if (!current.isEmpty())
        Line(sink);
}

void ErrorScanner::Line(const Sink& sink)
{
    QByteArray raw;
    raw.swap(current);
    skipping = false;
    // Most lines of a flood name no place: a line without a colon, a
    // parenthesis or a quote is not looked at further.
    if (raw.isEmpty() || (!raw.contains(':') && !raw.contains('(') && !raw.contains('"') && !raw.contains('\'')))
        return;
    const QString text = QString::fromUtf8(StripEscapes(raw));
    QString folder;
    const int dir = MakeDirectory(text, &folder);
    if (dir > 0) {
        if (!QDir::isAbsolutePath(folder))
            folder = QDir::cleanPath(QDir(Folder()).absoluteFilePath(folder));
        if (folder.size() > kMaxFolderLength)
            return;   // no real folder: relative names stay where they were
        if (makeFolders.size() >= kMaxFolderDepth)
            makeFolders.removeFirst();
        makeFolders.append(folder);
        return;
    }
    if (dir < 0) {
        if (!makeFolders.isEmpty())
            makeFolders.removeLast();
        return;
    }
    ToolError e;
    if (ParseErrorLine(text, Folder(), &e))
        sink(e);
}
