#pragma once
// Resizing the terminal emulator safely.
//
// The emulator leaves two things behind when the screen shrinks:
//  - the scrolling region: one set for the larger screen (a pager, an
//    editor) reaches past the new bottom, and the next scroll within it
//    moves memory outside the screen;
//  - the cursor: it is moved up by the rows given up counted from the
//    lowest written row, not from the cursor, so with text low on the
//    screen and the cursor high (a program that went home) it ends above
//    the screen and the next character is written outside it.
// After every resize the scrolling region is the whole screen again (as
// other terminals do it; the program redraws and sets its region anew on
// the size change it is told about) and the cursor is back on the screen.
#include <vterm.h>

void ResizeTerminal(VTerm* vt, int rows, int cols);
