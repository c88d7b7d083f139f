#pragma once
// Resizing the terminal emulator safely.
//
// When the screen loses rows, the emulator moves the cursor up by the
// number of rows it gave up counted from the lowest written row, not from
// the cursor: with text low on the screen and the cursor high (a program
// that went home, a restored cursor), the cursor ends above the screen and
// the next character is written outside it, corrupting memory. The cursor
// is put back on the screen after every resize.
#include <vterm.h>

void ResizeTerminal(VTerm* vt, int rows, int cols);
