#include "tools/EscapeSanitizer.h"

#include <cstring>

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kDel = 0x7F;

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
            const void* esc = std::memchr(bytes + i, kEsc, len - i);
            const size_t stop = esc ? size_t(static_cast<const char*>(esc) - bytes) : len;
            if (stop > i) {
                if (!printed)
                    for (size_t k = i; k < stop && !printed; ++k)
                        printed = bytes[k] >= 0x20 && bytes[k] < 0x7F;
                sink(bytes + i, stop - i);
            }
            i = stop;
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
