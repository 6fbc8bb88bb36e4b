// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Facts of the VGA that every display shares: the DAC's 6-bit colours, the blink counter, the ninth
// dot column and the cursor's scan lines. No picture is drawn here.
#include <cstdint>

namespace platform {

inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 16;

// The VGA's blink counter: the cursor toggles every 8 frames, blinking characters every 16.
inline constexpr uint64_t CursorBlinkFrames = 8;
inline constexpr uint64_t CharacterBlinkFrames = 16;

// A 6-bit DAC component as 8 bits, spread over the full range (63 -> 255).
constexpr uint8_t DacTo8Bit(uint8_t v) {
    v &= 63;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Line-graphics codes whose eighth dot column continues into the ninth.
constexpr bool NinthColumnRepeats(uint8_t code) {
    return code >= 0xC0 && code <= 0xDF;
}

// Phases of the blink counter at a frame: true while blinking characters show their foreground,
// and while the cursor is lit.
constexpr bool CharacterBlinkOn(uint64_t frame) {
    return (frame / CharacterBlinkFrames) % 2 == 0;
}
constexpr bool CursorBlinkOn(uint64_t frame) {
    return (frame / CursorBlinkFrames) % 2 == 0;
}
// Both phases as bits (1: characters shown, 2: cursor lit), and the first later frame at which
// either changes: the cursor's period divides the characters'.
constexpr int BlinkPhases(uint64_t frame) {
    return (CharacterBlinkOn(frame) ? 1 : 0) | (CursorBlinkOn(frame) ? 2 : 0);
}
constexpr uint64_t NextBlinkFrame(uint64_t frame) {
    static_assert(CharacterBlinkFrames % CursorBlinkFrames == 0);
    return (frame / CursorBlinkFrames + 1) * CursorBlinkFrames;
}

// The scan lines (0-15) the cursor covers in a 16-line cell; visible false when none.
struct CursorLines {
    bool visible = false;
    int first = 0;
    int last = 0;
};
// From the shape the BIOS keeps (start and end line as a program set them) to the lines drawn.
CursorLines CursorScanLines(uint8_t startLine, uint8_t endLine);

}  // namespace platform
