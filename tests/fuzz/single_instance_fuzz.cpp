// libFuzzer target for the single-instance message decoder
// (src/platform/SingleInstance.*): any bytes from a peer are taken or
// refused without a crash, and a message the encoder could have built
// decodes to what was encoded. Built and run by scripts/fuzz-config.sh.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(raw), int(size));
    const qint64 length = SingleInstance::BodyLength(data.left(8));
    if (length < 0 || data.size() < 8 + length)
        return 0;
    const QByteArray body = data.mid(8, length);
    QString dir;
    QStringList args;
    if (!SingleInstance::DecodeBody(body, dir, args))
        return 0;
    // Valid UTF-8 with at least one argument is exactly what the encoder
    // writes for these values.
    const bool utf8 = QString::fromUtf8(body).toUtf8() == body;
    if (utf8 && !args.isEmpty() && SingleInstance::EncodeMessage(dir, args) != data.left(8 + length))
        abort();
    return 0;
}
