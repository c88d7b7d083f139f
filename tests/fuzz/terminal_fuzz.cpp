// libFuzzer target for the Command pane's output path: any byte stream,
// cut into reads at any points, goes through the escape screen
// (src/tools/EscapeSanitizer.*) into the terminal emulator set up and
// resized as the pane does it (src/tools/TerminalResize.*). The emulator
// must survive with its cursor on the screen, and what the screen lets
// through must not depend on where the reads were cut and must hold only
// bounded sequences. Built and run by scripts/fuzz-config.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <vterm.h>

#include "tools/EscapeSanitizer.h"
#include "tools/TerminalResize.h"

namespace {

int Damage(VTermRect, void*) { return 1; }
int MoveCursor(VTermPos, VTermPos, int, void*) { return 1; }
int SetTermProp(VTermProp, VTermValue*, void*) { return 1; }
int Bell(void*) { return 1; }
int lines = 0;
int PushLine(int, const VTermScreenCell*, void*) { ++lines; return 1; }
int PopLine(int cols, VTermScreenCell* cells, void*)
{
    if (lines == 0)
        return 0;
    --lines;
    for (int i = 0; i < cols; ++i) {
        cells[i] = VTermScreenCell{};
        cells[i].width = 1;
    }
    return 1;
}
void Output(const char*, size_t, void*) {}

const VTermScreenCallbacks kCallbacks = {&Damage, nullptr, &MoveCursor, &SetTermProp, &Bell, nullptr, &PushLine, &PopLine};

// Every piece that starts with ESC is one complete sequence within bounds.
void CheckPiece(const char* b, size_t n)
{
    if (n == 0)
        abort();
    if (b[0] != '\033')
        return;
    if (n < 2 || n > EscapeSanitizer::kMaxString + 2)
        abort();
    if (b[1] == '[' || b[1] == 'P') {
        int params = 1;
        size_t i = 2;
        for (; i < n && b[i] >= 0x30 && b[i] <= 0x3F; ++i)
            if (b[i] == ';' || b[i] == ':')
                ++params;
        if (params > EscapeSanitizer::kMaxParams)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the screen size, the third the read size.
    // The pane never makes the screen narrower than two columns (the
    // emulator cannot place a wide character on one).
    const int rows = 1 + raw[0] % 40, cols = 2 + raw[1] % 119;
    const size_t piece = size > 2 ? 1 + raw[2] % 97 : 1;
    const char* data = reinterpret_cast<const char*>(raw) + 3;
    const size_t len = size > 3 ? size - 3 : 0;

    std::string whole;
    {
        EscapeSanitizer s;
        s.Feed(data, len, [&](const char* b, size_t n) { whole.append(b, n); });
    }

    VTerm* vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Output, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &kCallbacks, nullptr);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    lines = 0;

    EscapeSanitizer s;
    std::string split;
    for (size_t at = 0; at < len; at += piece) {
        s.Feed(data + at, std::min(piece, len - at), [&](const char* b, size_t n) {
            CheckPiece(b, n);
            split.append(b, n);
            vterm_input_write(vt, b, n);
        });
        if (at % (piece * 16) == 0) {
            // A resize now and then, as the pane does when it is resized.
            ResizeTerminal(vt, 1 + (rows + int(at)) % 40, 2 + (cols + int(at)) % 119);
        }
    }
    if (split != whole)
        abort();

    // The whole screen reads back; the cursor is on it.
    int r = 0, c = 0;
    vterm_get_size(vt, &r, &c);
    VTermScreenCell cell;
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < c; ++x)
            vterm_screen_get_cell(screen, VTermPos{y, x}, &cell);
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    if (cursor.row < 0 || cursor.row >= r || cursor.col < 0 || cursor.col > c) {
        fprintf(stderr, "cursor %d,%d outside %dx%d\n", cursor.row, cursor.col, r, c);
        abort();
    }
    vterm_free(vt);
    return 0;
}
