#include "tools/EscapeSanitizer.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kDel = 0x7F;
const char kReplacement[] = "\xEF\xBF\xBD";   // U+FFFD

bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsParamByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The emulator answers a status request (DECRQSS: DCS $ q Pt ST) only for
// some settings and faults on the others, and does nothing else with a
// device control string: the requests it answers soundly pass, every
// other string is dropped.
bool KnownDeviceRequest(const std::string& seq)
{
    static const char* const known[] = {"\033P$qm", "\033P$q q", "\033P$q\"q", "\033P$qr", "\033P$qs"};
    for (const char* k : known)
        if (seq == k)
            return true;
    return false;
}

} // namespace

void EscapeSanitizer::Reset()
{
    state = State::Ground;
    seq.clear();
    bad = false;
    utf8Need = 0;
    utf8Len = 0;
    utf8Start = kSplit;
}

void EscapeSanitizer::Begin(State s)
{
    state = s;
    if (s == State::Escape) {
        seq.assign(1, char(kEsc));
        bad = false;
        params = 0;
        value = 0;
        intermediates = 0;
        paramSeen = false;
    } else if (s == State::Csi || s == State::DcsHeader) {
        // The introducer's intermediates do not count against the sequence.
        params = 0;
        value = 0;
        intermediates = 0;
        paramSeen = false;
    }
}

void EscapeSanitizer::Drop()
{
    ++dropped;
    seq.clear();
    bad = false;
    state = State::Ground;
}

void EscapeSanitizer::Finish(const Sink& sink)
{
    const bool string = state == State::String || state == State::StringEscape;
    if (bad || (string && !isOsc && !KnownDeviceRequest(seq))) {
        Drop();
        return;
    }
    if (string)
        seq.append("\033\\");   // one terminator, whichever the program used
    sink(seq.data(), seq.size());
    seq.clear();
    state = State::Ground;
}

void EscapeSanitizer::Keep(unsigned char c)
{
    if (bad)
        return;
    const bool string = state == State::String || state == State::DcsHeader;
    if (seq.size() >= (string ? kMaxString : kMaxSequence)) {
        bad = true;
        seq.clear();
        return;
    }
    seq.push_back(char(c));
}

void EscapeSanitizer::AddParamByte(unsigned char c)
{
    if (intermediates > 0) {   // parameters after intermediates: malformed
        bad = true;
        return;
    }
    if (c >= '<') {            // private marker: only as the first byte
        if (paramSeen || seq.size() != 2)
            bad = true;
        paramSeen = true;
        Keep(c);
        return;
    }
    paramSeen = true;
    if (params == 0)
        params = 1;
    if (c == ';' || c == ':') {
        ++params;
        value = 0;
        if (params > kMaxParams)
            bad = true;
    } else {
        value = value * 10 + (c - '0');
        if (value > kMaxParamValue) {
            bad = true;
            value = kMaxParamValue + 1;   // stays over the limit, never overflows
        }
    }
    Keep(c);
}

void EscapeSanitizer::AddIntermediate(unsigned char c)
{
    if (++intermediates > kMaxIntermediates)
        bad = true;
    Keep(c);
}

void EscapeSanitizer::Feed(const char* bytes, size_t len, const Sink& sink)
{
    size_t i = 0;
    while (i < len) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (state) {
        case State::Ground: {
            // Text passes in runs; only what has to change is cut out.
            size_t start = i;
            auto flush = [&](size_t upto) {
                if (upto > start)
                    sink(bytes + start, upto - start);
            };
            for (; i < len; ++i) {
                if (utf8Need == 0) {
                    // ASCII text and controls: the common case, in one sweep.
                    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
                    size_t k = i;
                    // Eight bytes at a time while none is ESC or above ASCII.
                    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
                    while (k + 8 <= len) {
                        uint64_t w;
                        std::memcpy(&w, p + k, 8);
                        const uint64_t x = w ^ (kOnes * kEsc);
                        if ((w & kHigh) || ((x - kOnes) & ~x & kHigh))
                            break;
                        k += 8;
                    }
                    while (k < len && p[k] < 0x80 && p[k] != kEsc)
                        ++k;
                    for (size_t j = i; j < k && !printed; ++j)
                        printed = p[j] >= 0x20 && p[j] < 0x7F;
                    i = k;
                    if (i == len || p[i] == kEsc)
                        break;
                }
                const unsigned char d = static_cast<unsigned char>(bytes[i]);
                // Multi-byte characters are checked here and handed on
                // whole: the emulator's own decoding carries an unfinished
                // character over writes, controls and sequences, and takes
                // some broken forms as C1 controls that move the cursor off
                // the screen.
                if (utf8Need > 0 && d >= 0x80 && d <= 0xBF && d >= utf8Low && d <= utf8High) {
                    utf8[utf8Len++] = char(d);
                    utf8Low = 0x80;
                    utf8High = 0xBF;
                    if (--utf8Need > 0)
                        continue;
                    // Complete. C1 controls (U+0080..U+009F) are dropped.
                    const bool c1 = utf8Len == 2 && static_cast<unsigned char>(utf8[0]) == 0xC2
                                    && static_cast<unsigned char>(utf8[1]) <= 0x9F;
                    if (utf8Start == kSplit) {
                        // Began in an earlier read: its bytes are kept here.
                        if (!c1)
                            sink(utf8, utf8Len);
                        start = i + 1;
                    } else if (c1) {
                        flush(utf8Start);
                        start = i + 1;
                    }
                    utf8Len = 0;
                    continue;
                }
                if (utf8Need > 0) {
                    // An unfinished character: the replacement character
                    // stands for it, and this byte is looked at afresh.
                    if (utf8Start != kSplit)
                        flush(utf8Start);
                    sink(kReplacement, sizeof kReplacement - 1);
                    start = i;
                    utf8Need = 0;
                    utf8Len = 0;
                    --i;
                    continue;
                }
                // A lead byte, or a byte that cannot start a character.
                int need = 0;
                unsigned char low = 0x80, high = 0xBF;
                if (d >= 0xC2 && d <= 0xDF) {
                    need = 1;
                } else if (d >= 0xE0 && d <= 0xEF) {
                    need = 2;
                    if (d == 0xE0) low = 0xA0;         // no overlong forms
                    if (d == 0xED) high = 0x9F;        // no surrogates
                } else if (d >= 0xF0 && d <= 0xF4) {
                    need = 3;
                    if (d == 0xF0) low = 0x90;
                    if (d == 0xF4) high = 0x8F;        // nothing past U+10FFFF
                }
                if (need == 0) {
                    flush(i);
                    sink(kReplacement, sizeof kReplacement - 1);
                    start = i + 1;
                    continue;
                }
                utf8Need = need;
                utf8Low = low;
                utf8High = high;
                utf8[0] = char(d);
                utf8Len = 1;
                utf8Start = i;
            }
            if (utf8Need > 0) {
                // The read ends inside a character: its bytes wait (copied)
                // for the rest.
                if (utf8Start != kSplit)
                    flush(utf8Start);
                utf8Start = kSplit;
            } else {
                flush(i);
            }
            if (i < len) {
                Begin(State::Escape);
                ++i;
            }
            continue;
        }
        case State::Escape:
        case State::Csi:
        case State::DcsHeader:
            if (c == 0 || c == kDel)
                break;
            if (c == kCan || c == kSub) {
                Drop();
                break;
            }
            if (c == kEsc) {   // abandons the sequence, starts another
                ++dropped;
                Begin(State::Escape);
                break;
            }
            if (c < 0x20) {
                sink(bytes + i, 1);
                break;
            }
            if (state == State::Escape) {
                if (intermediates == 0 && (c == '[' || c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')) {
                    Keep(c);
                    if (c == '[')
                        Begin(State::Csi);
                    else if (c == 'P')
                        Begin(State::DcsHeader);
                    else if (c == ']') {
                        isOsc = true;
                        state = State::String;
                    } else {
                        seq.clear();
                        state = State::Ignore;
                    }
                    break;
                }
                if (IsIntermediate(c)) {
                    AddIntermediate(c);
                    break;
                }
                if (c < 0x7F) {
                    // The emulator takes these as the start of a string or
                    // control sequence even after intermediates; such an
                    // escape is malformed anyway.
                    if (c == '[' || c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
                        bad = true;
                    Keep(c);
                    Finish(sink);
                    break;
                }
                // A byte above ASCII cannot continue an escape: the ESC is
                // dropped and the byte is read again as text.
                Drop();
                continue;
            }
            // CSI, or the header of a device control string.
            if (IsParamByte(c)) {
                AddParamByte(c);
            } else if (IsIntermediate(c)) {
                AddIntermediate(c);
            } else if (IsFinal(c)) {
                Keep(c);
                if (state == State::Csi) {
                    // Repeat (REP) before any character was printed loops
                    // for ever in the emulator.
                    if (c == 'b' && !printed)
                        bad = true;
                    Finish(sink);
                } else {
                    isOsc = false;
                    state = State::String;
                }
            } else {
                bad = true;   // bytes above ASCII: ignored up to the final byte
            }
            break;
        case State::String:
            if (c == kBel) {
                Finish(sink);
            } else if (c == kEsc) {
                state = State::StringEscape;
            } else if (c == kCan || c == kSub) {
                Drop();
            } else if (c >= 0x20 && c != kDel) {
                // Text of the string; other control bytes mean nothing here.
                const char* start = bytes + i;
                size_t n = 1;
                while (i + n < len) {
                    const unsigned char d = static_cast<unsigned char>(start[n]);
                    if (d < 0x20 || d == kDel)
                        break;
                    ++n;
                }
                if (!bad) {
                    if (seq.size() + n > kMaxString) {
                        bad = true;
                        seq.clear();
                    } else {
                        seq.append(start, n);
                    }
                }
                i += n;
                continue;
            }
            break;
        case State::StringEscape:
            if (c == '\\') {
                Finish(sink);
                break;
            }
            // ESC and anything else: the string ends here and the ESC
            // begins a new sequence.
            Finish(sink);
            Begin(State::Escape);
            continue;
        case State::Ignore:
            if (c == kBel || c == kCan || c == kSub)
                state = State::Ground;
            else if (c == kEsc)
                state = State::IgnoreEscape;
            break;
        case State::IgnoreEscape:
            if (c == '\\') {
                state = State::Ground;
                break;
            }
            Begin(State::Escape);
            continue;
        }
        ++i;
    }
}
