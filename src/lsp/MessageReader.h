#pragma once
// Splits a language server's output into messages. The stream is a sequence
// of "Content-Length: N\r\n" headers (other header lines are allowed and
// ignored), an empty line, and N bytes of JSON.
//
// The reader is bounded: a header line or block longer than kMaxHeader is
// dropped, a body longer than kMaxBody is skipped as it streams
// past (never buffered), and a block without a usable Content-Length is
// dropped. Each of these counts as one error; reading goes on with the next
// header, so a server that writes garbage cannot make the editor hang or
// grow without limit.
#include <QByteArray>
#include <cstddef>
#include <deque>

namespace lsp {

class MessageReader {
public:
    static constexpr std::size_t kMaxHeader = 8 * 1024;
    static constexpr qint64 kMaxBody = 32 * 1024 * 1024;

    // Appends bytes read from the server.
    void Feed(const char* data, std::size_t size);
    void Feed(const QByteArray& bytes) { Feed(bytes.constData(), std::size_t(bytes.size())); }

    // Takes the oldest complete body; false when none is waiting.
    bool Next(QByteArray* body);
    bool HasMessage() const { return !ready.empty(); }

    // Framing errors so far (garbage headers, oversized bodies).
    int Errors() const { return errors; }
    // Bytes of the body being received (or skipped) still expected.
    qint64 Pending() const { return state == State::Header ? 0 : remaining; }

private:
    enum class State { Header, Body, Skip };
    void HeaderLine(const QByteArray& line);
    void StartBody();

    State state = State::Header;
    QByteArray buffer;      // the header line so far, or the body received so far
    qint64 length = -1;     // Content-Length of the header block being read
    qint64 headerBytes = 0; // size of that block so far
    bool headerTooLong = false;
    qint64 remaining = 0;   // body bytes still to come
    std::deque<QByteArray> ready;
    int errors = 0;
};

} // namespace lsp
