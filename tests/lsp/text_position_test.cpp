#include <gtest/gtest.h>

#include <random>

#include "lsp/TextPosition.h"

using namespace lsp;

namespace {

// "a", e-acute (2 bytes, 1 unit), the G clef (4 bytes, 2 UTF-16 units), "b".
const QByteArray kLine = QByteArray("a\xC3\xA9\xF0\x9D\x84\x9E" "b");

QByteArray Apply(const QByteArray& before, const TextChange& c)
{
    return before.left(c.start) + c.text + before.mid(c.end);
}

} // namespace

TEST(TextPosition, CharactersCountInTheAgreedEncoding)
{
    struct Case {
        PositionEncoding enc;
        qint64 offset;   // bytes into kLine
        int character;
    };
    const Case cases[] = {
        {PositionEncoding::Utf16, 0, 0}, {PositionEncoding::Utf16, 1, 1}, {PositionEncoding::Utf16, 3, 2},
        {PositionEncoding::Utf16, 7, 4}, {PositionEncoding::Utf16, 8, 5},
        {PositionEncoding::Utf8, 3, 3}, {PositionEncoding::Utf8, 8, 8},
        {PositionEncoding::Utf32, 3, 2}, {PositionEncoding::Utf32, 7, 3}, {PositionEncoding::Utf32, 8, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterInLine(kLine.constData(), kLine.size(), c.offset, c.enc), c.character) << c.offset;
        EXPECT_EQ(OffsetInLine(kLine.constData(), kLine.size(), c.character, c.enc), c.offset) << c.character;
    }
    // Past the end, and inside the surrogate pair or a UTF-8 sequence:
    // never a byte in the middle of a character.
    EXPECT_EQ(OffsetInLine(kLine.constData(), kLine.size(), 99, PositionEncoding::Utf16), kLine.size());
    EXPECT_EQ(OffsetInLine(kLine.constData(), kLine.size(), 3, PositionEncoding::Utf16), 3);
    EXPECT_EQ(OffsetInLine(kLine.constData(), kLine.size(), 2, PositionEncoding::Utf8), 1);
}

TEST(TextPosition, LinesEndAtEveryKindOfLineEnd)
{
    const QByteArray text = "one\r\ntwo\nthree\rfour";
    struct Case {
        qint64 offset;
        Position pos;
    };
    const Case cases[] = {{0, {0, 0}}, {3, {0, 3}}, {5, {1, 0}}, {9, {2, 0}}, {15, {3, 0}}, {19, {3, 4}}};
    for (const Case& c : cases) {
        EXPECT_EQ(PositionInText(text, c.offset, PositionEncoding::Utf16), c.pos) << c.offset;
        EXPECT_EQ(OffsetInText(text, c.pos, PositionEncoding::Utf16), c.offset) << c.offset;
    }
    // Lines past the end clamp to the last line.
    EXPECT_EQ(OffsetInText(text, Position{40, 2}, PositionEncoding::Utf16), 17);
}

TEST(TextPosition, DiffGivesOneRangeOnCharacterBoundaries)
{
    struct Case {
        const char* name;
        QByteArray before, after;
    };
    const Case cases[] = {
        {"insert", "int x;\n", "int xy;\n"},
        {"delete line", "a\nb\nc\n", "a\nc\n"},
        {"same lead byte", "x\xC3\xA9y", "x\xC3\xA8y"},           // e-acute to e-grave
        {"into crlf", "a\r\nb", "a\rX\nb"},
        {"crlf to lf", "a\r\nb", "a\nb"},
        {"append", "abc", "abcdef"},
        {"empty to text", "", "hello"},
        {"text to empty", "hello", ""},
        {"repeated", "aaaa", "aaaaa"},
    };
    for (const Case& c : cases) {
        const TextChange change = DiffText(c.before, c.after.constData(), c.after.size());
        ASSERT_FALSE(change.same) << c.name;
        EXPECT_EQ(Apply(c.before, change), c.after) << c.name;
        // Both ends are valid positions: not inside a character or a CRLF.
        for (qint64 at : {change.start, change.end}) {
            if (at < c.before.size())
                EXPECT_NE(static_cast<unsigned char>(c.before[at]) & 0xC0, 0x80) << c.name;
            if (at > 0 && at < c.before.size())
                EXPECT_FALSE(c.before[at - 1] == '\r' && c.before[at] == '\n') << c.name;
        }
    }
    EXPECT_TRUE(DiffText("same", "same", 4).same);
}

// Random edits of a text with multi-byte characters and mixed line ends:
// the range, sent as positions and applied on the other side by position,
// rebuilds the new text exactly.
TEST(TextPosition, RandomEditsRoundTripThroughPositions)
{
    const QByteArray pieces[] = {"a", "b", "\n", "\r\n", "\r", "\xC3\xA9", "\xF0\x9D\x84\x9E", " "};
    std::mt19937 rng(29);
    QByteArray text = "start\r\nline \xC3\xA9\n";
    for (int round = 0; round < 2000; ++round) {
        QByteArray next = text;
        const int at = int(rng() % (next.size() + 1));
        const int cut = int(rng() % 4);
        QByteArray insert;
        for (int i = int(rng() % 3); i > 0; --i)
            insert += pieces[rng() % 8];
        next = next.left(at) + insert + next.mid(std::min<int>(next.size(), at + cut));
        // Keep it valid UTF-8: edits that cut a character are not typed.
        if (QString::fromUtf8(next).toUtf8() != next)
            continue;
        const TextChange change = DiffText(text, next.constData(), next.size());
        if (change.same)
            continue;
        for (PositionEncoding enc : {PositionEncoding::Utf16, PositionEncoding::Utf8, PositionEncoding::Utf32}) {
            const qint64 s = OffsetInText(text, PositionInText(text, change.start, enc), enc);
            const qint64 e = OffsetInText(text, PositionInText(text, change.end, enc), enc);
            ASSERT_EQ(s, change.start) << round;
            ASSERT_EQ(e, change.end) << round;
        }
        ASSERT_EQ(Apply(text, change), next) << round;
        text = next;
    }
}

TEST(TextPosition, FileAddressesRoundTrip)
{
    for (const QString& path : {QStringLiteral("/tmp/a b/c#d.c"), QStringLiteral("/home/ü/%x.py")}) {
        const QString uri = PathToUri(path);
        EXPECT_TRUE(uri.startsWith(QLatin1String("file:///"))) << uri.toStdString();
        EXPECT_EQ(UriToPath(uri), path);
    }
    EXPECT_TRUE(UriToPath(QStringLiteral("https://example.org/x")).isEmpty());
}
