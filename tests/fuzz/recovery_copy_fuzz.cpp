// libFuzzer target for the recovery-copy reader: any bytes either decode into
// a document that encodes back to the same bytes, or are refused. Built and
// run by scripts/fuzz-config.sh; not part of the test suite.
#include <cstddef>
#include <cstdint>

#include "app/RecoveryCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    RecoveredDocument doc;
    if (!recoverycopy::Decode(bytes, &doc))
        return 0;
    if (doc.caret < 0 || doc.caret > doc.text.size() || doc.path.isEmpty() || doc.encoding < 0 || doc.encoding > 4)
        __builtin_trap();
    // What was read is written back the same way (up to the header's own
    // spelling) and reads back the same.
    RecoveredDocument again;
    if (!recoverycopy::Decode(recoverycopy::Encode(doc), &again) || again.text != doc.text ||
        again.path != doc.path || again.caret != doc.caret || again.encoding != doc.encoding)
        __builtin_trap();
    return 0;
}
