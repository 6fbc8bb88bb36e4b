// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/vga.h"

namespace platform {

// The BIOS keeps the shape in the units a program gave; a VGA BIOS in its CGA cursor emulation turns
// shapes of an 8-line cell (end line 0-7) into the 16-line cell's scan lines. The rule follows that
// emulation: three lines or fewer keep their height and end on line 14 (6-7 -> 13-14, the standard
// underline); a taller cursor from line 0-2 runs to the bottom (0-7 -> 0-15, a block), one that starts
// lower is the lower half (8-15); a cursor within lines 0-3 stays where it is. End lines of 8 and more
// are scan lines of the 16-line cell already. A start after the end shows nothing, as on the CRTC.
CursorLines CursorScanLines(uint8_t startLine, uint8_t endLine) {
    if (startLine & 0x20) return {};
    int first = startLine & 0x1F;
    int last = endLine & 0x1F;
    if (first > last) return {};
    if (last < 8 && last > 3) {
        if (first + 2 < last) {
            first = first <= 2 ? first : CellHeight / 2;
            last = CellHeight - 1;
        } else {
            first = CellHeight - 2 - (last - first);
            last = CellHeight - 2;
        }
    }
    if (last > CellHeight - 1) last = CellHeight - 1;
    if (first > last) return {};
    return {true, first, last};
}

}  // namespace platform
