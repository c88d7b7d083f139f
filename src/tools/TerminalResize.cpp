#include "tools/TerminalResize.h"

#include <algorithm>
#include <string>

void ResizeTerminal(VTerm* vt, int rows, int cols)
{
    vterm_set_size(vt, rows, cols);
    VTermState* state = vterm_obtain_state(vt);
    VTermPos pos;
    vterm_state_get_cursorpos(state, &pos);
    // Through the emulator's own input: the whole screen as the scrolling
    // region (which homes the cursor), then an absolute move back to where
    // the cursor was, clamped to the screen. With the region reset, the
    // move is absolute in origin mode too.
    const int row = std::clamp(pos.row, 0, rows - 1) + 1;
    const int col = std::clamp(pos.col, 0, cols - 1) + 1;
    const std::string fix = "\033[r\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    vterm_input_write(vt, fix.data(), fix.size());
}
