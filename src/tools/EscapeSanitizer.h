#pragma once
// Screens a terminal output stream before the emulator sees it.
//
// The emulator library keeps the parameters of an escape sequence in fixed
// arrays and does not check their bounds: a control sequence with more than
// sixteen parameters (or sub-parameters) writes past them and corrupts the
// terminal, which ends the editor. Any program output can carry such a
// sequence (cat of a file, a compiler echoing a hostile source line, the log
// of a hostile repository), so the pane passes every byte through this
// filter first.
//
// The filter follows the usual escape-sequence grammar (ESC, CSI, OSC, DCS
// and the SOS/PM/APC strings) and holds each sequence until it is complete.
// A complete sequence within the limits below is handed on whole, in one
// piece; one beyond them, or malformed, is dropped whole. The emulator
// therefore only ever sees text, single control bytes and complete,
// well-formed, bounded sequences, and is always in its ground state between
// two pieces. Sequences may be split across calls: the state carries over.
//
//  - control sequences (CSI) and the header of a device control string: at
//    most kMaxParams parameters counting sub-parameters, each at most
//    kMaxParamValue, at most one private marker ("?", ">", ...) at the
//    start, at most kMaxIntermediates intermediate bytes;
//  - OSC and DCS strings: at most kMaxString bytes; longer ones are dropped;
//  - device control strings: only the status requests the emulator answers
//    soundly (DECRQSS for SGR, cursor style, protection, margins); it
//    faults on the other requests and ignores every other string;
//  - SOS, PM and APC strings have no effect on the screen and are dropped;
//  - "repeat the last character" before any character was printed (the
//    emulator never ends it);
//  - C1 controls written in UTF-8 (U+0080..U+009F), which the emulator
//    takes as a step back and can move the cursor off the screen with.
//
// Text is handed on in whole UTF-8 characters: a character split over two
// reads waits for its rest, and a broken one (a stray byte, a character cut
// short by a control or a sequence, an overlong form) becomes U+FFFD. The
// emulator's own decoding carries an unfinished character over writes and
// controls and then makes C1 controls of the pieces.
//
// Control bytes inside a sequence are passed on at once (a terminal acts on
// them where they stand, and a sequence does nothing before it is complete,
// so the order of effects is kept). Text outside sequences, including UTF-8
// and stray bytes, passes unchanged.
#include <cstddef>
#include <functional>
#include <string>

class EscapeSanitizer {
public:
    static constexpr int kMaxParams = 16;
    static constexpr long kMaxParamValue = 65535;
    static constexpr int kMaxIntermediates = 2;
    static constexpr size_t kMaxSequence = 256;      // a CSI or ESC sequence, all bytes
    static constexpr size_t kMaxString = 4096;       // an OSC or DCS string

    using Sink = std::function<void(const char* bytes, size_t len)>;

    // Screens `bytes` and hands what may pass to `sink`, in order.
    void Feed(const char* bytes, size_t len, const Sink& sink);
    // Forgets a sequence in progress (the terminal was reset).
    void Reset();
    // Sequences dropped so far (for tests and diagnostics).
    size_t DroppedCount() const { return dropped; }

private:
    enum class State {
        Ground,
        Escape,        // after ESC, with optional intermediates
        Csi,           // ESC [ ...
        DcsHeader,     // ESC P parameters, intermediates, final byte
        String,        // OSC or DCS body
        StringEscape,  // ESC seen inside a string: "\" ends it
        Ignore,        // SOS / PM / APC body
        IgnoreEscape,
    };
    void Begin(State s);
    void Drop();
    void Finish(const Sink& sink);
    void AddParamByte(unsigned char c);
    void AddIntermediate(unsigned char c);
    void Keep(unsigned char c);

    State state = State::Ground;
    std::string seq;           // the sequence held so far, from its ESC
    bool bad = false;          // the sequence will be dropped
    int params = 0;            // parameters counted so far (0: none seen)
    long value = 0;            // the parameter being read
    int intermediates = 0;
    bool paramSeen = false;    // a parameter byte came (no marker may follow)
    bool isOsc = false;        // the string is an OSC (else a DCS)
    bool printed = false;      // a printable character has passed
    // A multi-byte character in progress: its bytes so far, how many more
    // it needs, the range of the next byte, and where it began in the
    // current read (kSplit: in an earlier one).
    static constexpr size_t kSplit = size_t(-1);
    char utf8[4] = {};
    int utf8Len = 0;
    int utf8Need = 0;
    unsigned char utf8Low = 0x80, utf8High = 0xBF;
    size_t utf8Start = kSplit;
    size_t dropped = 0;
};
