// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Thin console primitives: the cursor's visibility and shape, the video mode, retrace pacing and
// the keyboard flush.
#include <cstdint>

namespace appgen {

extern uint8_t CursorHeight;  // end scan line + 1 when last read (8 for a cursor on lines 6-7)

void HideCursor();
void ShowCursor();
void ReadCursorHeight();
void SetCursorSize(uint8_t lines);
void SetVideoMode(uint16_t function);
void WaitForRetrace();
void FlushKeyboard();
// Cursor position, 1-based (the run time's GotoXY).
void GotoXY(uint8_t column, uint8_t row);

}  // namespace appgen
