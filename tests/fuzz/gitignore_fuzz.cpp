// libFuzzer target for the .gitignore matcher (src/platform/GitIgnore.*):
// any file text is parsed without a crash, and matching paths made from the
// input against its rules stays within the time limit (the matcher's work is
// pattern length x path length). Built and run by scripts/fuzz-config.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/GitIgnore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(raw), size);
    gitignore::PatternList rules;
    rules.Parse(data);
    // Every line doubles as a path to test, as a file and as a folder, and
    // the first line as a pattern against the others.
    const size_t nl = data.find('\n');
    const std::string_view first = data.substr(0, nl);
    size_t start = 0;
    int lines = 0;
    while (start <= data.size() && lines++ < 64) {
        const size_t end = data.find('\n', start);
        const std::string_view path = data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        rules.Match(path, false);
        rules.Match(path, true);
        gitignore::GlobMatch(first, path);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return 0;
}
