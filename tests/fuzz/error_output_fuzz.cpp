// libFuzzer target for the scanner of tool output (src/tools/ErrorScanner.*):
// any byte stream, cut into pieces at points taken from the input, must
// give the same places as the stream fed whole, each with a line above 0,
// a non-empty name and a message no longer than a kept line. Built and run
// by scripts/fuzz-config.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/ErrorScanner.h"

namespace {

std::vector<ToolError> Scan(const uint8_t* data, size_t size, size_t step)
{
    std::vector<ToolError> found;
    ErrorScanner scanner(QStringLiteral("/base"));
    auto sink = [&](const ToolError& e) { found.push_back(e); };
    for (size_t at = 0; at < size; at += step)
        scanner.Feed(reinterpret_cast<const char*>(data) + at, std::min(step, size - at), sink);
    scanner.Finish(sink);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 13;
    const auto whole = Scan(data + 1, size - 1, size);
    const auto pieces = Scan(data + 1, size - 1, step);
    if (whole.size() != pieces.size())
        abort();
    for (size_t i = 0; i < whole.size(); ++i) {
        const ToolError& a = whole[i];
        const ToolError& b = pieces[i];
        if (a.file != b.file || a.line != b.line || a.column != b.column || a.message != b.message || a.folder != b.folder)
            abort();
        if (a.line <= 0 || a.file.isEmpty() || a.message.size() > ErrorScanner::kMaxLine || a.Path().isEmpty())
            abort();
    }
    return 0;
}
