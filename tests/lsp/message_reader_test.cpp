#include <gtest/gtest.h>

#include <QList>

#include "lsp/MessageReader.h"

using lsp::MessageReader;

namespace {

QByteArray Frame(const QByteArray& body, const QByteArray& extraHeader = QByteArray())
{
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeader + "\r\n" + body;
}

QList<QByteArray> Drain(MessageReader& reader)
{
    QList<QByteArray> out;
    QByteArray body;
    while (reader.Next(&body))
        out.append(body);
    return out;
}

} // namespace

// Messages come out whole and in order however the stream is cut into reads.
TEST(MessageReader, AnySplitOfTheStreamGivesTheSameMessages)
{
    const QByteArray stream = Frame(R"({"a":1})") +
                              Frame(R"({"b":"ü"})", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n") +
                              Frame("{}");
    for (int chunk = 1; chunk <= stream.size(); ++chunk) {
        MessageReader reader;
        for (int at = 0; at < stream.size(); at += chunk)
            reader.Feed(stream.mid(at, chunk));
        const QList<QByteArray> got = Drain(reader);
        ASSERT_EQ(got.size(), 3) << "chunk " << chunk;
        EXPECT_EQ(got[0], R"({"a":1})");
        EXPECT_EQ(got[1], R"({"b":"ü"})");
        EXPECT_EQ(got[2], "{}");
        EXPECT_EQ(reader.Errors(), 0);
    }
}

// Bad framing costs the bad part only: reading resumes at the next header.
TEST(MessageReader, BadHeadersAreDroppedAndReadingResumes)
{
    struct Case {
        const char* name;
        QByteArray junk;
        int errors;
    };
    const Case cases[] = {
        {"no length", "Content-Type: x\r\n\r\n", 1},
        {"letters", "Content-Length: 12a\r\n\r\n", 1},
        {"negative", "Content-Length: -5\r\n\r\n", 1},
        {"overflowing", "Content-Length: 99999999999999999999999999\r\n\r\n", 1},
        {"garbage line", "\x01\x02 random bytes\r\n\r\n", 1},
        {"endless header", QByteArray(3 * MessageReader::kMaxHeader, 'x'), 1},
    };
    for (const Case& c : cases) {
        MessageReader reader;
        reader.Feed(c.junk);
        reader.Feed(Frame(R"({"ok":true})"));
        const QList<QByteArray> got = Drain(reader);
        ASSERT_EQ(got.size(), 1) << c.name;
        EXPECT_EQ(got[0], R"({"ok":true})") << c.name;
        EXPECT_GE(reader.Errors(), c.errors) << c.name;
    }
}

// A body over the limit streams past without being kept, in any split.
TEST(MessageReader, OversizedBodyIsSkippedNotBuffered)
{
    MessageReader reader;
    const qint64 size = MessageReader::kMaxBody + 10;
    reader.Feed("Content-Length: " + QByteArray::number(size) + "\r\n\r\n");
    const QByteArray block(1 << 20, ' ');
    qint64 sent = 0;
    while (sent < size) {
        const qint64 n = std::min<qint64>(block.size(), size - sent);
        reader.Feed(block.constData(), size_t(n));
        sent += n;
        EXPECT_FALSE(reader.HasMessage());
    }
    EXPECT_EQ(reader.Pending(), 0);
    reader.Feed(Frame("{}"));
    const QList<QByteArray> got = Drain(reader);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], "{}");
    EXPECT_EQ(reader.Errors(), 1);
}

// Junk written before a header on the same line does not hide the header.
TEST(MessageReader, HeaderAfterJunkOnTheSameLineIsFound)
{
    MessageReader reader;
    reader.Feed("partial body}Content-Length: 2\r\n\r\n{}");
    const QList<QByteArray> got = Drain(reader);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], "{}");
}

// Long junk lines are cut at the same places whatever the reads were, so the
// errors and the messages after them do not depend on how the stream came in.
TEST(MessageReader, LongLinesGiveTheSameOutcomeInAnySplit)
{
    const QByteArray stream = QByteArray(20000, 'j') + "\r\n" + QByteArray(9000, 'k') + "Content-Length: 2\r\n\r\n{}" +
                              Frame(R"({"n":2})");
    int errors = -1;
    for (int chunk : {1, 7, 4096, 8193, int(stream.size())}) {
        MessageReader reader;
        for (int at = 0; at < stream.size(); at += chunk)
            reader.Feed(stream.mid(at, chunk));
        const QList<QByteArray> got = Drain(reader);
        ASSERT_EQ(got.size(), 2) << chunk;
        EXPECT_EQ(got[1], R"({"n":2})");
        if (errors < 0)
            errors = reader.Errors();
        EXPECT_EQ(reader.Errors(), errors) << chunk;
    }
}
