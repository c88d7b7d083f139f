// libFuzzer target for the scanner that takes the shell's private dot-command
// sequences out of the Command pane's output (src/tools/ShellHook.*): the
// result must not depend on where the reads were cut, the ordinary output
// keeps its bytes, and every body that decodes encodes back to itself.
// Built and run by scripts/fuzz-config.sh.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/ShellHook.h"

namespace {

struct Result {
    QByteArray data;
    QList<QByteArray> bodies;
    QByteArray order;   // 'd' for a data run, 'b' for a body, in order
};

Result Scan(const char* bytes, size_t len, size_t piece)
{
    DotSequenceScanner scanner;
    Result r;
    for (size_t at = 0; at < len; at += piece)
        scanner.Feed(
            bytes + at, std::min(piece, len - at),
            [&](const char* b, size_t n) {
                if (n == 0)
                    abort();
                r.data.append(b, qsizetype(n));
                if (!r.order.endsWith('d'))
                    r.order += 'd';
            },
            [&](const QByteArray& body) {
                r.bodies.append(body);
                r.order += 'b';
            });
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + raw[0] % 31;
    const char* data = reinterpret_cast<const char*>(raw) + 1;
    const size_t len = size - 1;
    const Result whole = Scan(data, len, len + 1);
    const Result split = Scan(data, len, piece);
    if (whole.data != split.data || whole.bodies != split.bodies || whole.order != split.order)
        abort();
    // Output without sequences comes out as it went in.
    // (an unfinished prefix at the very end is held back).
    const QByteArray in(data, qsizetype(len));
    if (whole.bodies.isEmpty() && !in.contains("\033]7766;")
        && (!in.startsWith(whole.data) || in.size() - whole.data.size() >= 7))
        abort();
    const QByteArray token = "t0k";
    for (const QByteArray& body : whole.bodies) {
        DotCommand c;
        if (DecodeDotCommand(body, token, &c)) {
            DotCommand again;
            if (!DecodeDotCommand(EncodeDotCommand(token, c), token, &again) || again.folder != c.folder
                || again.word != c.word || again.args != c.args)
                abort();
        }
    }
    return 0;
}
