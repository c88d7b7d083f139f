#include "lsp/TextPosition.h"

#include <QUrl>
#include <algorithm>
#include <cstring>

namespace lsp {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 sequence a lead byte starts (1 for stray bytes).
int SequenceLength(unsigned char c)
{
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return c < 0xF8 ? 4 : 1;
}

// Units one character of `bytes` UTF-8 bytes takes in the encoding.
int Units(int bytes, PositionEncoding enc)
{
    switch (enc) {
    case PositionEncoding::Utf8: return bytes;
    case PositionEncoding::Utf32: return 1;
    case PositionEncoding::Utf16: return bytes == 4 ? 2 : 1;
    }
    return 1;
}

// Start of line `line` in text and the length of its content (without the
// line end); the last line when the text has fewer.
void LineBounds(const QByteArray& text, int line, qint64* start, qint64* length)
{
    const char* data = text.constData();
    const qint64 size = text.size();
    qint64 at = 0;
    for (int l = 0; l < line; ++l) {
        qint64 i = at;
        while (i < size && data[i] != '\n' && data[i] != '\r')
            ++i;
        if (i >= size)
            break;
        at = (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? i + 2 : i + 1;
    }
    qint64 end = at;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    *start = at;
    *length = end - at;
}

} // namespace

int CharacterInLine(const char* line, qint64 length, qint64 offset, PositionEncoding enc)
{
    offset = std::clamp<qint64>(offset, 0, length);
    if (enc == PositionEncoding::Utf8)
        return int(offset);
    int units = 0;
    qint64 i = 0;
    while (i < offset) {
        const int n = SequenceLength(static_cast<unsigned char>(line[i]));
        units += Units(n, enc);
        i += n;
    }
    return units;
}

qint64 OffsetInLine(const char* line, qint64 length, int character, PositionEncoding enc)
{
    if (character <= 0)
        return 0;
    if (enc == PositionEncoding::Utf8) {
        qint64 at = std::min<qint64>(character, length);
        while (at > 0 && at < length && IsContinuation(static_cast<unsigned char>(line[at])))
            --at;
        return at;
    }
    int units = 0;
    qint64 i = 0;
    while (i < length) {
        const int n = SequenceLength(static_cast<unsigned char>(line[i]));
        const int u = Units(n, enc);
        if (units + u > character)
            return i;
        units += u;
        i = std::min(length, i + n);
        if (units == character)
            return i;
    }
    return length;
}

Position PositionInText(const QByteArray& text, qint64 offset, PositionEncoding enc)
{
    const char* data = text.constData();
    offset = std::clamp<qint64>(offset, 0, text.size());
    Position pos;
    qint64 lineStart = 0;
    for (qint64 i = 0; i < offset; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= text.size() || data[i + 1] != '\n'))) {
            ++pos.line;
            lineStart = i + 1;
        }
    }
    pos.character = CharacterInLine(data + lineStart, offset - lineStart, offset - lineStart, enc);
    return pos;
}

qint64 OffsetInText(const QByteArray& text, Position pos, PositionEncoding enc)
{
    qint64 start = 0, length = 0;
    LineBounds(text, std::max(0, pos.line), &start, &length);
    return start + OffsetInLine(text.constData() + start, length, pos.character, enc);
}

TextChange DiffText(const QByteArray& before, const char* after, qint64 afterLength)
{
    TextChange change;
    const char* b = before.constData();
    const qint64 nb = before.size(), na = afterLength;
    qint64 p = 0;
    const qint64 limit = std::min(nb, na);
    while (p < limit && b[p] == after[p])
        ++p;
    if (p == nb && p == na)
        return change;
    // Keep the start on a character boundary in both texts, and outside a
    // "\r\n" pair.
    auto midChar = [](const char* t, qint64 n, qint64 at) {
        return at < n && IsContinuation(static_cast<unsigned char>(t[at]));
    };
    while (p > 0 && (midChar(b, nb, p) || midChar(after, na, p)))
        --p;
    if (p > 0 && b[p - 1] == '\r' && ((p < nb && b[p] == '\n') || (p < na && after[p] == '\n')))
        --p;
    // Common suffix, not reaching into the prefix of either text.
    qint64 s = 0;
    const qint64 maxSuffix = std::min(nb, na) - p;
    while (s < maxSuffix && b[nb - 1 - s] == after[na - 1 - s])
        ++s;
    // The ends [nb - s] and [na - s] start the same common bytes: move them
    // forward off a continuation byte, and past the "\n" of a split pair.
    while (s > 0 && IsContinuation(static_cast<unsigned char>(b[nb - s])))
        --s;
    if (s > 0 && b[nb - s] == '\n' &&
        ((nb - s > 0 && b[nb - s - 1] == '\r') || (na - s > 0 && after[na - s - 1] == '\r')))
        --s;
    change.same = false;
    change.start = p;
    change.end = nb - s;
    change.text = QByteArray(after + p, qsizetype(na - s - p));
    return change;
}

QString PathToUri(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

QString UriToPath(const QString& uri)
{
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace lsp
