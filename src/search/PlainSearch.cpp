#include "search/PlainSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string.h>

#include "editor/TextView.h"

namespace search {
namespace {

using Sci = QsciScintillaBase;

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Horspool search ignoring ASCII case: a 256-entry skip table over folded
// bytes (the standard searcher with a custom hash keeps its table in a hash
// map, several times slower). Offset of the first or, backwards, the last
// occurrence in [text, text + n), or -1.
long FindFolded(const char* text, long n, const char* pattern, long m, bool backward)
{
    if (m > n)
        return -1;
    auto at = [](const char* p, long i) { return FoldAscii(static_cast<unsigned char>(p[i])); };
    long skip[256];
    std::fill(std::begin(skip), std::end(skip), m);
    if (!backward) {
        for (long i = 0; i + 1 < m; ++i)
            skip[at(pattern, i)] = m - 1 - i;
        for (long pos = 0; pos <= n - m;) {
            const unsigned char last = at(text, pos + m - 1);
            if (last == at(pattern, m - 1)) {
                long i = 0;
                while (i < m - 1 && at(text, pos + i) == at(pattern, i))
                    ++i;
                if (i == m - 1)
                    return pos;
            }
            pos += skip[last];
        }
        return -1;
    }
    // Backwards the roles turn round: the window is anchored on its first byte.
    for (long i = m - 1; i > 0; --i)
        skip[at(pattern, i)] = i;
    for (long pos = n - m; pos >= 0;) {
        const unsigned char first = at(text, pos);
        if (first == at(pattern, 0)) {
            long i = 1;
            while (i < m && at(text, pos + i) == at(pattern, i))
                ++i;
            if (i == m)
                return pos;
        }
        pos -= skip[first];
    }
    return -1;
}

// Offset of the first or, backwards, the last exact occurrence, or -1.
long FindExact(const char* text, long n, const char* pattern, long m, bool backward)
{
    if (m > n)
        return -1;
    if (!backward) {
        // The C library's search is the fastest for exact bytes.
        const void* hit = memmem(text, size_t(n), pattern, size_t(m));
        return hit ? long(static_cast<const char*>(hit) - text) : -1;
    }
    // The last occurrence is the first one of the reversed pattern in the
    // reversed text.
    using Rev = std::reverse_iterator<const char*>;
    const std::boyer_moore_horspool_searcher<Rev> searcher(Rev(pattern + m), Rev(pattern));
    const auto hit = searcher(Rev(text + n), Rev(text));
    if (hit.first == Rev(text))
        return -1;
    return long(hit.second.base() - text);
}

bool AllAscii(const char* p, long n)
{
    // Eight bytes at a time: any high bit set means a non-ASCII byte.
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

long PlainSearchInTarget(CTextView* view, const char* pattern, long m, long from, long to, bool* handled)
{
    *handled = false;
    const long flags = view->Send(Sci::SCI_GETSEARCHFLAGS);
    // Only the case flag changes plain-text matching here; word tests and
    // expressions stay with the component.
    if ((flags & ~long(Sci::SCFIND_MATCHCASE)) != 0 || m <= 0)
        return -1;
    const bool matchCase = flags & Sci::SCFIND_MATCHCASE;
    const long codePage = view->Send(Sci::SCI_GETCODEPAGE);
    if (codePage != 0 && codePage != Sci::SC_CP_UTF8)
        return -1;
    // The component tries matches at character starts only. A pattern that
    // begins with a UTF-8 trail byte could be found inside a character here.
    const auto first = static_cast<unsigned char>(pattern[0]);
    if (codePage == Sci::SC_CP_UTF8 && first >= 0x80 && first < 0xC0)
        return -1;
    // Without case, only ASCII letters are folded here; the component folds
    // other letters with its Unicode tables, and depending on their version
    // some fold to ASCII (the Kelvin sign to 'k', long s to 's', ligatures
    // to letter pairs), so any non-ASCII byte in the pattern or in the text
    // a result depends on sends the search back.
    if (!matchCase && !AllAscii(pattern, m))
        return -1;
    const long length = view->TextLength();
    if (from < 0 || to < 0 || from > length || to > length)
        return -1;
    const bool backward = from > to;
    const long lo = std::min(from, to);
    const long hi = std::max(from, to);
    const char* text = hi > lo ? reinterpret_cast<const char*>(view->Send(Sci::SCI_GETRANGEPOINTER, lo, hi - lo)) : nullptr;
    if (hi > lo && !text)
        return -1;
    long at = -1;
    if (hi > lo) {
        at = matchCase ? FindExact(text, hi - lo, pattern, m, backward)
                       : FindFolded(text, hi - lo, pattern, m, backward);
        if (!matchCase) {
            // The bytes the component would have tried before this result
            // (or all of them when there is none) must be ASCII.
            const bool sure = at < 0 ? AllAscii(text, hi - lo)
                                     : backward ? AllAscii(text + at, hi - lo - at) : AllAscii(text, at + m);
            if (!sure)
                return -1;
        }
    }
    *handled = true;
    if (at < 0)
        return -1;
    at += lo;
    view->Send(Sci::SCI_SETTARGETRANGE, at, at + m);
    return at;
}

} // namespace search
