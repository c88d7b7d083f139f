#include "tools/TerminalResize.h"

#include <algorithm>
#include <string>

void ResizeTerminal(VTerm* vt, int rows, int cols)
{
    vterm_set_size(vt, rows, cols);
    VTermState* state = vterm_obtain_state(vt);
    VTermPos pos;
    vterm_state_get_cursorpos(state, &pos);
    if (pos.row >= 0 && pos.row < rows && pos.col >= 0 && pos.col <= cols)
        return;
    // An absolute cursor move through the emulator's own input, which
    // clamps it to the screen (and to the scrolling region in origin mode).
    const int row = std::clamp(pos.row, 0, rows - 1) + 1;
    const int col = std::clamp(pos.col, 0, cols - 1) + 1;
    const std::string move = "\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    vterm_input_write(vt, move.data(), move.size());
}
