// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The emulated PC: the state a DOS text-mode program sees, and the BIOS, DOS and port operations it
// uses on it. App code writes into this state exactly as it would into the real machine; the display
// (headless, terminal, window) only presents it at the moments the program waits.
#include <array>
#include <bitset>
#include <cstdint>

#include "platform/key_ring.h"

namespace platform {

inline constexpr int Columns = 80;
inline constexpr int Rows = 25;
inline constexpr int PageBytes = Columns * Rows * 2;
inline constexpr uint16_t ColourTextSegment = 0xB800;
inline constexpr uint16_t MonoTextSegment = 0xB000;
// The VGA's 70 Hz text mode: 28.322 MHz / (900 x 449 dots).
inline constexpr uint32_t FrameMicroseconds = 14268;

using GlyphBitmap = std::array<uint8_t, 16>;
using TextPage = std::array<uint8_t, PageBytes>;

struct CursorState {
    uint8_t startLine = 6;  // bit 5 set: hidden
    uint8_t endLine = 7;
    uint8_t column = 0;  // 0-based, as the BIOS keeps it
    uint8_t row = 0;
};

struct Pc {
    TextPage colourText{};
    TextPage monoText{};
    uint8_t videoMode = 3;

    std::array<uint8_t, 768> dac{};  // 256 x (red, green, blue), 6 bits each
    uint8_t dacReadIndex = 0, dacReadComponent = 0;
    uint8_t dacWriteIndex = 0, dacWriteComponent = 0;

    std::array<GlyphBitmap, 256> font{};
    std::bitset<256> loadedGlyphs;  // codes whose shape a program replaced since the last mode set
    // What a display without a loadable font shows for a replaced code (UTF-8), given by the program.
    std::array<const char*, 256> glyphStandIn{};

    CursorState cursor;

    KeyRing keys;              // the BIOS keyboard buffer
    int pendingScanCode = -1;  // second byte of an extended key read through DOS

    uint64_t frame = 0;      // vertical retraces since start
    uint64_t elapsedUs = 0;  // machine time since start
    int emptyPolls = 0;      // consecutive key polls that found nothing

    // What the speaker has played (tests look at it).
    uint32_t beepCount = 0;
    uint16_t lastToneHz = 0;
    uint32_t lastToneMs = 0;
};

// The one machine the program runs on.
Pc& ThePc();

// Standard VGA text-mode state.
extern const std::array<GlyphBitmap, 256>& StandardFont();
std::array<uint8_t, 768> StandardDac();
// Text-mode attribute colour (0-15) to DAC index: 0-7 -> 0,1,2,3,4,5,20,7; 8-15 -> 56-63.
uint8_t AttributeToDacIndex(uint8_t colour);

// Memory: the text page designated by a segment (B800h colour, B000h monochrome).
uint8_t* TextMemory(uint16_t segment);
// The page the display shows in the current mode.
const TextPage& VisiblePage(const Pc& pc);

// Ports 3C7h (DAC read index), 3C8h (DAC write index), 3C9h (DAC data), 3DAh (input status 1).
void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// BIOS data area byte 0040:0049.
uint8_t BiosVideoMode();
// Interrupt 10h.
void BiosSetVideoMode(uint8_t mode);
void BiosSetCursorShape(uint8_t startLine, uint8_t endLine);
void BiosGetCursor(uint8_t& startLine, uint8_t& endLine, uint8_t& column, uint8_t& row);
void BiosSetCursorPosition(uint8_t column, uint8_t row);  // 0-based
// Function 06h/07h: lines 0 blanks the window.
void BiosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
void BiosScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right);
// Function 11h/10h: load user glyphs into font block 0.
void BiosLoadFont(uint16_t firstCode, uint16_t count, const uint8_t* bitmaps);
// Interrupt 15h function 86h.
void BiosWaitMicroseconds(uint32_t us);

// The BIOS keyboard buffer. Displays push keys; DOS reads them.
bool PushKey(uint16_t biosWord);  // false when the buffer is full (the PC beeps and drops it)
bool KeyBufferEmpty();
void ClearKeyBuffer();  // tail := head

// DOS console input. How the key script is consulted: a Peek never types a script key (drains and
// flushes), a Poll may when the program has polled in vain before, a Read always waits for a key.
enum class KeyWait { Peek, Poll, Read };
bool DosKeyAvailable(KeyWait how = KeyWait::Poll);  // function 0Bh
uint8_t DosReadKey();                               // function 07h: extended keys as 0, then scan code
void DosFlushPending();                             // forget a half-read extended key

// Time and sound.
void WaitVerticalRetrace();  // returns at the start of the next retrace
void DelayMilliseconds(uint32_t ms);
void SpeakerTone(uint16_t hz, uint32_t ms);  // sound, delay, no sound

// The end of a program whose run returns no ending of its own (the page's): the display finishes
// with the status, then the process exits. Every other program's main finishes its display itself.
[[noreturn]] void ExitProgram(int status);

// Start-up: a fresh machine in mode 3 with the standard font and colours and a blank page.
void ResetPc(Pc& pc);

}  // namespace platform
