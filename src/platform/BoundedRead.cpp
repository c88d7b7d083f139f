#include "platform/BoundedRead.h"

#include <QFile>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString Errno(const QString& path, const char* what, int err)
{
    return QStringLiteral("%1: %2: %3").arg(path, QLatin1String(what), QString::fromLocal8Bit(strerror(err)));
}

void SystemFailure(BoundedReadResult& result, const QString& path, const char* what, int err)
{
    result.error = Errno(path, what, err);
    result.failure = ReadFailure::System;
    result.err = err;
}

void NotRegular(BoundedReadResult& result, const QString& path, mode_t mode)
{
    result.error = QStringLiteral("%1: refused, it is %2").arg(path, KindOf(mode));
    result.failure = ReadFailure::NotRegular;
    result.kind = unsigned(mode & S_IFMT);
}

BoundedReadResult Read(const QString& path, qint64 maxBytes, bool truncate)
{
    BoundedReadResult result;
    if (maxBytes < 0)
        maxBytes = 0;
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0')) {
        result.error = QStringLiteral("%1: not a usable file name").arg(path);
        result.failure = ReadFailure::BadName;
        return result;
    }
    // Looked at before opening, so that a device is never opened at all
    // (opening one can have effects of its own); checked again on the open
    // descriptor below, since the name may be replaced in between.
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        SystemFailure(result, path, "cannot read", errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        NotRegular(result, path, st.st_mode);
        return result;
    }
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SystemFailure(result, path, "cannot open", errno);
        return result;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        NotRegular(result, path, st.st_mode);
        ::close(fd);
        return result;
    }
    if (!truncate && st.st_size > maxBytes) {
        result.error = QStringLiteral("%1: refused, %2 bytes is larger than the limit of %3")
                           .arg(path).arg(qint64(st.st_size)).arg(maxBytes);
        result.failure = ReadFailure::TooLarge;
        result.limit = maxBytes;
        ::close(fd);
        return result;
    }
    // The size is only a hint (the file may grow, files under /proc report
    // 0): read up to one byte past the limit to tell "exactly at the limit"
    // from "larger".
    const qint64 want = truncate ? maxBytes : maxBytes + 1;
    QByteArray data;
    data.resize(qMin<qint64>(want, qMax<qint64>(st.st_size, 0) + 1));
    qint64 length = 0;
    while (length < want) {
        if (length == data.size())
            data.resize(qMin<qint64>(want, qMax<qint64>(data.size() * 2, 4096)));
        const ssize_t got = ::read(fd, data.data() + length, size_t(data.size() - length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SystemFailure(result, path, "read failed", errno);
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        length += got;
    }
    ::close(fd);
    if (length > maxBytes) {
        result.error = QStringLiteral("%1: refused, larger than the limit of %2 bytes").arg(path).arg(maxBytes);
        result.failure = ReadFailure::TooLarge;
        result.limit = maxBytes;
        return result;
    }
    data.resize(length);
    result.ok = true;
    result.data = std::move(data);
    return result;
}

// --- the nesting check --------------------------------------------------------

// How TinyXML steps over one character of text: one byte, or in UTF-8 mode
// the length its table gives a lead byte (continuation bytes included, even
// when they are not continuation bytes).
int CharLength(unsigned char c, bool utf8)
{
    if (!utf8 || c < 0xC2)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    if (c < 0xF5)
        return 4;
    return 1;
}

bool IsSpace(unsigned char c) { return std::isspace(c) != 0; }
// Bytes from 127 up count as letters: the parser takes any non-ASCII byte
// for part of a name.
bool IsAlpha(unsigned char c) { return c >= 127 || std::isalpha(c); }
bool IsAlnum(unsigned char c) { return c >= 127 || std::isalnum(c); }
bool IsNameChar(unsigned char c) { return IsAlnum(c) || c == '_' || c == '-' || c == '.' || c == ':'; }

class DepthScanner {
public:
    DepthScanner(const QByteArray& text, bool utf8) : s(text.constData()), n(text.size()), utf8(utf8) {}

    // The deepest nesting met, stopping as soon as it exceeds `limit`;
    // `where` is the offset of the element that went past it.
    qint64 Scan(int limit, qint64* where)
    {
        qint64 i = 0;
        while (i < n) {
            if (s[i] != '<') {
                i += Step(i);
                continue;
            }
            i = Markup(i);
            if (maxDepth > limit) {
                *where = lastElement;
                return maxDepth;
            }
        }
        return maxDepth;
    }

private:
    unsigned char At(qint64 i) const { return i < n ? static_cast<unsigned char>(s[i]) : 0; }
    qint64 Step(qint64 i) const { return qMin<qint64>(CharLength(At(i), utf8), n - i); }

    bool StartsWith(qint64 i, const char* word, bool anyCase = false) const
    {
        const qint64 len = qint64(strlen(word));
        if (n - i < len)
            return false;
        for (qint64 k = 0; k < len; ++k) {
            const unsigned char c = At(i + k);
            if (anyCase ? std::tolower(c) != word[k] : c != static_cast<unsigned char>(word[k]))
                return false;
        }
        return true;
    }

    qint64 SkipSpace(qint64 i) const
    {
        while (i < n) {
            // In UTF-8 mode byte-order marks count as white space.
            if (utf8 && At(i) == 0xEF && ((At(i + 1) == 0xBB && At(i + 2) == 0xBF) ||
                                          (At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)))) {
                i += 3;
                continue;
            }
            if (!IsSpace(At(i)))
                break;
            ++i;
        }
        return qMin(i, n);
    }

    // Past the first ">" from i, byte by byte.
    qint64 PastGreater(qint64 i) const
    {
        const void* hit = i < n ? memchr(s + i, '>', size_t(n - i)) : nullptr;
        return hit ? static_cast<const char*>(hit) - s + 1 : n;
    }

    // Past `end`, stepping characters (text, comments, quoted values).
    qint64 PastTextEnd(qint64 i, const char* end) const
    {
        const char first = end[0];
        while (i < n) {
            if (s[i] == first && StartsWith(i, end))
                return i + qint64(strlen(end));
            i += Step(i);
        }
        return n;
    }

    // Past `end`, byte by byte (CDATA).
    qint64 PastBytes(qint64 i, const char* end) const
    {
        const QByteArray needle(end);
        const qint64 at = QByteArray::fromRawData(s, qsizetype(n)).indexOf(needle, i);
        return at < 0 ? n : at + needle.size();
    }

    // One attribute from i (at its name). Returns the offset after it, or -1
    // when the parser would give up here.
    qint64 Attribute(qint64 i) const
    {
        if (!(IsAlpha(At(i)) || At(i) == '_'))
            return -1;
        while (i < n && IsNameChar(At(i)))
            ++i;
        i = SkipSpace(i);
        if (At(i) != '=' || i >= n)
            return -1;
        i = SkipSpace(i + 1);
        if (i >= n)
            return -1;
        const char quote = s[i];
        if (quote == '"' || quote == '\'') {
            const char end[2] = {quote, 0};
            return PastTextEnd(i + 1, end);
        }
        // An unquoted value runs to white space, "/" or ">"; a quote inside
        // it is an error.
        while (i < n && !IsSpace(At(i)) && s[i] != '/' && s[i] != '>') {
            if (s[i] == '"' || s[i] == '\'')
                return -1;
            ++i;
        }
        return i;
    }

    // The "<?xml" declaration: its version, encoding and standalone values
    // are read as attributes (quotes respected); anything else is stepped
    // over to white space or ">".
    qint64 Declaration(qint64 i) const
    {
        i += 5;
        while (i < n) {
            if (s[i] == '>')
                return i + 1;
            i = SkipSpace(i);
            if (StartsWith(i, "version", true) || StartsWith(i, "encoding", true) || StartsWith(i, "standalone", true)) {
                const qint64 next = Attribute(i);
                if (next < 0)
                    return i + 1;  // the parser stops; go on reading as text
                i = next;
            } else {
                while (i < n && s[i] != '>' && !IsSpace(At(i)))
                    ++i;
            }
        }
        return n;
    }

    // A start tag from i (at "<" followed by a name character).
    qint64 StartTag(qint64 i)
    {
        lastElement = i;
        maxDepth = qMax<qint64>(maxDepth, depth + 1);
        ++i;
        while (i < n && IsNameChar(At(i)))
            ++i;
        while (i < n) {
            i = SkipSpace(i);
            if (i >= n)
                break;
            if (s[i] == '/') {
                // "/>" closes an empty element; anything else is an error.
                return At(i + 1) == '>' ? i + 2 : i + 1;
            }
            if (s[i] == '>') {
                ++depth;
                return i + 1;
            }
            const qint64 next = Attribute(i);
            if (next < 0)
                return i + 1;
            i = next;
        }
        return n;
    }

    qint64 Markup(qint64 i)
    {
        if (StartsWith(i, "</")) {
            if (depth > 0)
                --depth;
            return PastGreater(i + 2);
        }
        if (StartsWith(i, "<?xml", true))
            return Declaration(i);
        if (StartsWith(i, "<!--"))
            return PastTextEnd(i + 4, "-->");
        if (StartsWith(i, "<![CDATA["))
            return PastBytes(i + 9, "]]>");
        if (StartsWith(i, "<!"))
            return PastGreater(i + 2);
        if (IsAlpha(At(i + 1)) || At(i + 1) == '_')
            return StartTag(i);
        // Other "<?...", "< ", "<1": skipped to the first ">".
        return PastGreater(i + 1);
    }

    const char* s;
    qint64 n;
    bool utf8;
    qint64 depth = 0;
    qint64 maxDepth = 0;
    qint64 lastElement = 0;
};

} // namespace

BoundedReadResult ReadRegularFile(const QString& path, qint64 maxBytes)
{
    return Read(path, maxBytes, false);
}

BoundedReadResult ReadRegularFileHead(const QString& path, qint64 maxBytes)
{
    return Read(path, maxBytes, true);
}

bool IsRegularFile(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0) {
        if (error)
            *error = Errno(path, "cannot read", native.isEmpty() ? ENOENT : errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: refused, it is %2").arg(path, KindOf(st.st_mode));
        return false;
    }
    return true;
}

bool XmlDepthWithin(const QByteArray& xml, int maxDepth, QString* error)
{
    if (maxDepth < 0)
        maxDepth = 0;
    // The parser reads text byte by byte in legacy mode and by UTF-8
    // sequences otherwise; which one it uses depends on the declaration and
    // the caller, so both readings must stay within the limit.
    for (const bool utf8 : {false, true}) {
        DepthScanner scanner(xml, utf8);
        qint64 where = 0;
        const qint64 depth = scanner.Scan(maxDepth, &where);
        if (depth > maxDepth) {
            if (error)
                *error = QStringLiteral("XML nested deeper than %1 levels (element at byte %2)").arg(maxDepth).arg(where);
            return false;
        }
    }
    return true;
}
