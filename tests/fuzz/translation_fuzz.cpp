// libFuzzer target for the translation reader (src/options/Translation.*) and
// the nesting check in front of it (src/platform/BoundedRead.*): any bytes
// load or are refused without a crash; a document the check lets through
// never nests deeper in the parser than the check allowed; the language
// read from a file's beginning agrees with the whole file's. Built and run
// by scripts/fuzz-config.sh.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "options/Translation.h"
#include "platform/BoundedRead.h"

namespace {

int TreeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            if (c->ToElement()) {
                deepest = std::max(deepest, depth + 1);
                stack.push_back({c, depth + 1});
            }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(raw), int(size));
    constexpr int kLimit = 24;
    if (XmlDepthWithin(data, kLimit)) {
        for (TiXmlEncoding encoding : {TIXML_ENCODING_LEGACY, TIXML_ENCODING_UTF8, TIXML_ENCODING_UNKNOWN}) {
            TiXmlDocument doc;
            doc.Parse(data.constData(), nullptr, encoding);
            if (TreeDepth(&doc) > kLimit)
                abort();  // the check counted less than the parser nested
        }
    }
    mui::Translation translation;
    const bool loaded = translation.LoadText(data);
    bool known = false;
    const int headerId = mui::HeaderLanguageId(data.left(4096), &known);
    if (loaded && known && headerId != translation.LanguageId())
        abort();  // the start-up would have passed over a matching file
    if (loaded) {
        (void)translation.String(1067);
        (void)translation.DialogTitle(0);
    }
    return 0;
}
