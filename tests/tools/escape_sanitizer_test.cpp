// The screen between program output and the terminal emulator: what passes,
// what is dropped, and that a sequence split over reads is judged the same.
#include <gtest/gtest.h>
#include <string>

#include "tools/EscapeSanitizer.h"

namespace {

// Joins the numbers 1 through count with sep between them, so Params(3) gives "1;2;3" and
// Params(3, ":") gives "1:2:3"; a count of 0 gives an empty string.
std::string Params(int count, const char* sep = ";")
{
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += (i > 1 ? sep : "") + std::to_string(i);
    return s;
}

// Feeds `in` in pieces of `piece` bytes (0: whole) and returns all output.
std::string Screen(const std::string& in, size_t piece)
{
    // A new sanitizer for each call, so a sequence left unfinished by one case or one way of
    // splitting cannot change the output of the next.
    EscapeSanitizer s;
    std::string out;
    const auto sink = [&](const char* b, size_t n) { out.append(b, n); };
    // A piece of 0 becomes one more than the input length, so the loop makes a single Feed call
    // with everything; an empty input makes no call at all.
    if (piece == 0)
        piece = in.size() + 1;
    // The last piece takes whatever is left, so 10 bytes in pieces of 3 are fed as 3, 3, 3 and 1.
    for (size_t at = 0; at < in.size(); at += piece)
        s.Feed(in.data() + at, std::min(piece, in.size() - at), sink);
    return out;
}

} // namespace

TEST(EscapeSanitizer, PassesWhatIsSoundAndDropsWhatIsNot)
{
    // Sixteen parameters is the largest count the cases expect to pass; the 17-parameter cases
    // below sit just past that limit.
    const std::string csi16 = "\033[" + Params(16) + "m";
    struct Case { const char* what; std::string in, out; };
    // Each case gives the exact bytes expected out: a dropped sequence disappears completely,
    // while the text on both sides of it is kept.
    const Case cases[] = {
        {"text and colours", "a\033[1;31mb\033[0m\r\n", "a\033[1;31mb\033[0m\r\n"},
        {"repeat with nothing to repeat dropped", "\033[b\033[5b\xC3\xA9\033[2bx\033[3b", "\xC3\xA9x\033[3b"},
        {"UTF-8 passes whole", "h\xC3\xA9 \xE4\xB8\x96 \xF0\x9F\x98\x80", "h\xC3\xA9 \xE4\xB8\x96 \xF0\x9F\x98\x80"},
        {"C1 controls in UTF-8 dropped", "\xC2\x96" "a\xC2\x9B" "1m\xC2\xA0", "a1m\xC2\xA0"},
        {"broken UTF-8 becomes U+FFFD", "\xC2\n\033[m\x96" "x\xFF\xE0\x80\x80\xED\xA0\x80\xC3", "\xEF\xBF\xBD\n\033[m\xEF\xBF\xBD" "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"16 parameters pass", "a" + csi16 + "b", "a" + csi16 + "b"},
        {"17 parameters dropped", "a\033[" + Params(17) + "mb", "ab"},
        {"100 parameters, cursor move", "a\033[" + Params(100) + "Hb", "ab"},
        {"17 sub-parameters dropped", "a\033[" + Params(17, ":") + "mb", "ab"},
        {"17 empty parameters dropped", "a\033[;;;;;;;;;;;;;;;;mb", "ab"},
        {"largest value passes", "\033[65535C", "\033[65535C"},
        {"value over the limit dropped", "a\033[65536Cb", "ab"},
        {"endless digits dropped", "a\033[" + std::string(10000, '9') + "mb", "ab"},
        {"private marker", "\033[?1049h", "\033[?1049h"},
        {"second private marker dropped", "a\033[??1hb", "ab"},
        {"marker after digits dropped", "a\033[1?hb", "ab"},
        {"one intermediate", "\033[2 q\033(B", "\033[2 q\033(B"},
        {"three intermediates dropped", "a\033[1 !!pb\033(((Bc", "abc"},
        {"string introducer after an intermediate dropped", "a\033%P$qt\007b", "a$qt\007b"},
        {"controls inside act at once", "\033[1\n;2H", "\n\033[1;2H"},
        {"ESC abandons an unfinished sequence", "\033[1;2\033[3C", "\033[3C"},
        {"CAN abandons a sequence", "\033[1;2\030x", "x"},
        {"ESC before UTF-8 text", "\033\xC3\xA9", "\xC3\xA9"},
        {"OSC ends with one terminator", "\033]0;t\007\033]2;u\033\\", "\033]0;t\033\\\033]2;u\033\\"},
        {"OSC ended by another ESC", "\033]0;t\033[1m", "\033]0;t\033\\\033[1m"},
        {"OSC too long dropped", "a\033]0;" + std::string(5000, 'x') + "\007b", "ab"},
        {"DCS request passes", "\033P$qm\033\\", "\033P$qm\033\\"},
        {"DCS requests the emulator cannot answer dropped", "a\033P$q r\033\\\033P$qt\033\\\033P$q\"p\007b", "ab"},
        {"DCS with 17 parameters dropped", "a\033P" + Params(17) + "q#\033\\b", "ab"},
        {"DCS too long dropped", "a\033Pq" + std::string(5000, '#') + "\033\\b", "ab"},
        {"APC, PM and SOS dropped", "a\033_x\033\\b\033^y\007c\033Xz\033\\d", "abcd"},
    };
    // Every case runs four ways: whole, byte by byte, in 3-byte pieces and in 64-byte pieces, so
    // an escape sequence or UTF-8 character split at any point must give the same output as the
    // unsplit input.
    for (const Case& c : cases) {
        for (size_t piece : {size_t(0), size_t(1), size_t(3), size_t(64)})
            EXPECT_EQ(Screen(c.in, piece), c.out) << c.what << ", pieces of " << piece;
    }
}
