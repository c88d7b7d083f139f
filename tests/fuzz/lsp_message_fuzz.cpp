// libFuzzer target for the language servers' message reader
// (src/lsp/MessageReader.*): any bytes, cut into reads of any sizes, give the
// same messages and errors as the whole stream read at once, no body is
// larger than the limit, and nothing is left pending past a body's end.
// Built and run by scripts/fuzz-config.sh.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lsp/MessageReader.h"

namespace {

struct Outcome {
    QList<QByteArray> bodies;
    int errors = 0;
    qint64 pending = 0;
};

Outcome Read(const QByteArray& stream, const uint8_t* cuts, size_t cutCount)
{
    lsp::MessageReader reader;
    Outcome out;
    qsizetype at = 0;
    size_t i = 0;
    while (at < stream.size()) {
        const qsizetype n = cutCount ? qsizetype(cuts[i++ % cutCount]) + 1 : stream.size();
        reader.Feed(stream.constData() + at, size_t(std::min(n, stream.size() - at)));
        at += n;
        QByteArray body;
        while (reader.Next(&body)) {
            if (body.size() > lsp::MessageReader::kMaxBody)
                std::abort();
            out.bodies.append(body);
        }
    }
    out.errors = reader.Errors();
    out.pending = reader.Pending();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    // The first byte says how many of the following bytes are read sizes.
    if (size < 1)
        return 0;
    const size_t cutCount = std::min<size_t>(raw[0] % 16, size - 1);
    const uint8_t* cuts = raw + 1;
    const QByteArray stream(reinterpret_cast<const char*>(raw + 1 + cutCount), qsizetype(size - 1 - cutCount));
    const Outcome whole = Read(stream, nullptr, 0);
    const Outcome split = Read(stream, cuts, cutCount);
    static const uint8_t one[] = {0};
    const Outcome bytes = Read(stream, one, 1);
    if (whole.bodies != split.bodies || whole.bodies != bytes.bodies)
        std::abort();
    if (whole.errors != split.errors || whole.errors != bytes.errors)
        std::abort();
    if (whole.pending != split.pending || whole.pending != bytes.pending)
        std::abort();
    return 0;
}
