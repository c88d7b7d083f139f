// libFuzzer target for the file codecs (src/editor/FileText.*): detection,
// line ends, and decoding and encoding in every form. The result must not
// depend on how the bytes are split into blocks, and valid text must come
// back unchanged through UTF-16. Built and run by scripts/fuzz-config.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/FileText.h"

namespace {

// Splits data into blocks of the sizes the seed gives (1..256 bytes). The
// first block holds at least 3 bytes, as every load's does (the decoder
// decides the form from the mark at the start of its first block).
std::vector<std::pair<const char*, size_t>> Blocks(const char* data, size_t n, uint8_t seed)
{
    std::vector<std::pair<const char*, size_t>> out;
    size_t at = 0, i = 0;
    while (at < n) {
        size_t len = std::min<size_t>(n - at, size_t((seed * (i + 7) * 2654435761u) % 256) + (i == 0 ? 3 : 1));
        out.emplace_back(data + at, len);
        at += len;
        ++i;
    }
    return out;
}

template <class Codec> std::string Run(Codec& codec, const std::vector<std::pair<const char*, size_t>>& blocks)
{
    std::string out;
    for (const auto& b : blocks) {
        filetext::Bytes r = codec.Decode(b.first, b.second);
        out.append(r.data, r.size);
    }
    filetext::Bytes r = codec.Finish();
    out.append(r.data, r.size);
    return out;
}

std::string Encode(filetext::FileTextEncoder& enc, const std::vector<std::pair<const char*, size_t>>& blocks)
{
    std::string out;
    filetext::Bytes p = enc.Preamble();
    out.append(p.data, p.size);
    for (const auto& b : blocks) {
        filetext::Bytes r = enc.Encode(b.first, b.second);
        out.append(r.data, r.size);
    }
    filetext::Bytes r = enc.Finish();
    out.append(r.data, r.size);
    return out;
}

bool WellFormedWithoutSurrogates(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        if (p[i] == 0xED)
            return false;  // encoded surrogates pair up differently in UTF-16
        int len = filetext::Utf8SequenceLength(p + i, s.size() - i);
        if (len <= 0)
            return false;
        i += size_t(len);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = raw[0], seed = raw[1];
    const char* data = reinterpret_cast<const char*>(raw + 2);
    const size_t n = size - 2;
    static const int pages[] = {1252, 932, 1251, 936, 65001};
    const int page = pages[mode % 5];

    (void)filetext::DetectEncoding(data, n);
    (void)filetext::DetectLineEnd(data, n);
    (void)filetext::LooksBinary(data, n);

    // Line-end counts do not depend on the blocks.
    filetext::LineEndCounter whole, split;
    whole.Add(data, n);
    whole.Finish();
    const auto blocks = Blocks(data, n, seed);
    for (const auto& b : blocks)
        split.Add(b.first, b.second);
    split.Finish();
    if (whole.crlf != split.crlf || whole.cr != split.cr || whole.lf != split.lf)
        abort();

    // Decoding: one block or many give the same text.
    const bool ansi = (mode & 0x10) != 0;
    filetext::FileTextDecoder one(ansi, page), many(ansi, page);
    const std::string a = Run(one, {{data, n}});
    const std::string b = Run(many, blocks);
    if (a != b)
        abort();

    // Encoding into every form: the same for one block or many.
    for (int enc = EncodingAnsi; enc <= EncodingUtf8; ++enc) {
        filetext::FileTextEncoder e1(TextEncoding(enc), page), e2(TextEncoding(enc), page);
        const std::string x = Encode(e1, {{a.data(), a.size()}});
        const std::string y = Encode(e2, Blocks(a.data(), a.size(), uint8_t(seed + enc)));
        if (x != y)
            abort();
        // Valid text survives UTF-16 and back unchanged.
        if ((enc == EncodingUtf16LE || enc == EncodingUtf16BE) && WellFormedWithoutSurrogates(a)) {
            filetext::FileTextDecoder d(false);
            if (Run(d, {{x.data(), x.size()}}) != a)
                abort();
        }
    }
    return 0;
}
