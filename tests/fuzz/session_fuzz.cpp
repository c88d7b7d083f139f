// libFuzzer target for the session file reader: any bytes, including deep
// nesting hidden in comments, CDATA and attribute values, either parse into
// entries or are refused, without a crash. Built and run by
// scripts/fuzz-config.sh; not part of the test suite.
#include <cstddef>
#include <cstdint>

#include "app/SessionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    SessionData session;
    QString error;
    if (sessionfile::Parse(bytes, &session, &error)) {
        for (const SessionEntry& e : session.entries)
            for (int line : e.marks)
                if (line < 0)
                    __builtin_trap();   // negative lines are dropped by the parser
    }
    return 0;
}
