// libFuzzer target for the ctags output parser (src/symbols/TagReader.*):
// any output, cut into any pieces, gives the same tags as when it arrives in
// one piece; every tag's fields are single-line and its kind is known; a
// parser with limits delivers a prefix of the same tags within its limits.
// Built and run by scripts/fuzz-config.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "symbols/TagReader.h"

namespace {

struct Copy {
    int kind;
    std::string name, scope, pattern;
    int line;
    bool operator==(const Copy& o) const
    {
        return kind == o.kind && name == o.name && scope == o.scope && pattern == o.pattern && line == o.line;
    }
};

bool OneLine(std::string_view s)
{
    return s.find('\n') == std::string_view::npos && s.find('\r') == std::string_view::npos;
}

struct Sink : ITagSink {
    std::vector<Copy> tags;
    void ReceiveTag(const TagRecord& t) override
    {
        if (t.name.empty() || t.name.find('\t') != std::string_view::npos || !OneLine(t.name) ||
            t.scope.find('\t') != std::string_view::npos || !OneLine(t.scope) || !OneLine(t.pattern) ||
            t.line < 0 || t.kind < 0 || t.kind >= TagKindCount)
            abort();
        tags.push_back({t.kind, std::string(t.name), std::string(t.scope), std::string(t.pattern), t.line});
    }
};

const char* const kLexers[] = {"cpp", "python", "makefile", "pascal", "vhdl", "sql", "verilog", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    if (size < 2)
        return 0;
    const std::string lexer = kLexers[raw[0] % (sizeof kLexers / sizeof kLexers[0])];
    const size_t step = size_t(raw[1] % 17) + 1;  // piece length for the split feed
    const char* text = reinterpret_cast<const char*>(raw + 2);
    const size_t length = size - 2;

    Sink whole;
    TagLineParser one(whole, lexer);
    one.Feed(text, length);

    Sink split;
    TagLineParser pieces(split, lexer);
    for (size_t at = 0; at < length; at += step)
        pieces.Feed(text + at, std::min(step, length - at));
    if (!(split.tags == whole.tags) || pieces.Malformed() != one.Malformed() ||
        pieces.Pending() > TagLineParser::kMaxLine)
        abort();

    Sink limited;
    TagLineParser capped(limited, lexer);
    const size_t maxTags = raw[1] % 5, maxBytes = raw[0] % 23;
    capped.SetLimits(maxTags, maxBytes);
    capped.Feed(text, length);
    size_t bytes = 0;
    for (size_t i = 0; i < limited.tags.size(); ++i) {
        if (i >= whole.tags.size() || !(limited.tags[i] == whole.tags[i]))
            abort();
        bytes += limited.tags[i].name.size() + limited.tags[i].scope.size();
    }
    if (limited.tags.size() > maxTags || bytes > maxBytes ||
        (capped.LimitReached() != (limited.tags.size() < whole.tags.size())))
        abort();
    return 0;
}
