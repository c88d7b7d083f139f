#include "lsp/MessageReader.h"

#include <QList>
#include <algorithm>
#include <cstring>

namespace lsp {

namespace {

// The value of a "Content-Length" line: digits only (white space around
// allowed), at most 18 of them so the number cannot overflow; -1 otherwise.
qint64 ParseLength(const QByteArray& value)
{
    const QByteArray v = value.trimmed();
    if (v.isEmpty() || v.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

void MessageReader::HeaderLine(const QByteArray& line)
{
    if (line.isEmpty()) {
        // The empty line ends the header block; stray blank lines before any
        // header are ignored.
        if (headerBytes == 0)
            return;
        StartBody();
        return;
    }
    headerBytes += line.size() + 2;
    if (headerBytes > qint64(kMaxHeader)) {
        if (!headerTooLong)
            ++errors;
        headerTooLong = true;
        length = -1;
    }
    const int colon = line.indexOf(':');
    if (colon < 0 || headerTooLong)
        return;
    // The name may follow garbage on the same line (a server that wrote junk
    // before a header): matching its end lets reading resume there.
    if (line.left(colon).trimmed().toLower().endsWith("content-length"))
        length = ParseLength(line.mid(colon + 1));
}

void MessageReader::StartBody()
{
    const qint64 bodyLength = length;
    const bool tooLong = headerTooLong;
    length = -1;
    headerBytes = 0;
    headerTooLong = false;
    if (bodyLength < 0) {
        if (!tooLong)
            ++errors;
        return;
    }
    remaining = bodyLength;
    if (bodyLength > kMaxBody) {
        ++errors;
        state = State::Skip;
        return;
    }
    state = State::Body;
    buffer.reserve(int(std::min<qint64>(bodyLength, 1 << 20)));
    if (bodyLength == 0) {
        ready.push_back(QByteArray());
        state = State::Header;
    }
}

void MessageReader::Feed(const char* data, std::size_t size)
{
    while (size > 0) {
        if (state == State::Skip || state == State::Body) {
            const std::size_t take = std::size_t(std::min<qint64>(remaining, qint64(size)));
            if (state == State::Body)
                buffer.append(data, qsizetype(take));
            data += take;
            size -= take;
            remaining -= qint64(take);
            if (remaining == 0) {
                if (state == State::Body)
                    ready.push_back(std::move(buffer));
                buffer = QByteArray();
                state = State::Header;
            }
            continue;
        }
        // Header: one line at a time. A line is taken at most up to the
        // limit, so where the reads were cut never changes the outcome.
        const std::size_t room = kMaxHeader + 1 - std::size_t(buffer.size());
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', std::min(size, room)));
        const std::size_t take = newline ? std::size_t(newline - data) + 1 : std::min(size, room);
        buffer.append(data, qsizetype(take));
        data += take;
        size -= take;
        if (newline) {
            QByteArray line = std::move(buffer);
            buffer = QByteArray();
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            HeaderLine(line);
        } else if (std::size_t(buffer.size()) > kMaxHeader) {
            // A line without end: drop it, keeping its last bytes in case a
            // header's name begins there.
            ++errors;
            buffer = buffer.right(32);
        }
    }
}

bool MessageReader::Next(QByteArray* body)
{
    if (ready.empty())
        return false;
    *body = std::move(ready.front());
    ready.pop_front();
    return true;
}

} // namespace lsp
