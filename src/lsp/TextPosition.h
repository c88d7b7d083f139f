#pragma once
// Positions as language servers count them, and the text changes sent to
// them.
//
// A server addresses text by line and character; characters are counted in
// the position encoding agreed at start-up: UTF-16 code units (the protocol's
// default), UTF-8 bytes or code points. The editor's component holds UTF-8 and
// addresses bytes. Lines end at "\r\n", "\n" or "\r".
#include <QByteArray>
#include <QString>

namespace lsp {

enum class PositionEncoding { Utf16, Utf8, Utf32 };

struct Position {
    int line = 0;
    int character = 0;
    bool operator==(const Position& o) const { return line == o.line && character == o.character; }
};

// The character index of byte `offset` within one line's bytes (offset is
// clamped to the line; a split UTF-8 sequence counts as far as it goes).
int CharacterInLine(const char* line, qint64 length, qint64 offset, PositionEncoding enc);
// The byte offset within one line of `character`; past the line's end it is
// the line's length, inside a surrogate pair it is the start of its character.
qint64 OffsetInLine(const char* line, qint64 length, int character, PositionEncoding enc);

// Line and character of byte `offset` in a whole text.
Position PositionInText(const QByteArray& text, qint64 offset, PositionEncoding enc);
// Byte offset of a position in a whole text, clamped to the text.
qint64 OffsetInText(const QByteArray& text, Position pos, PositionEncoding enc);

// The one range that turns `before` into `after`: bytes [start, end) of
// `before` are replaced by `text`. The ends never split a UTF-8 sequence or
// a "\r\n" pair, so both map to valid positions. `same` when nothing changed.
struct TextChange {
    qint64 start = 0;
    qint64 end = 0;
    QByteArray text;
    bool same = true;
};
TextChange DiffText(const QByteArray& before, const char* after, qint64 afterLength);

// file:// address of an absolute path and back (empty for other schemes).
QString PathToUri(const QString& path);
QString UriToPath(const QString& uri);

} // namespace lsp
