// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/console.h"

#include "platform/pc.h"

namespace appgen {

uint8_t CursorHeight = 0;

namespace {

void ReadShape(uint8_t& start, uint8_t& end) {
    uint8_t column, row;
    platform::BiosGetCursor(start, end, column, row);
}

}  // namespace

void HideCursor() {
    uint8_t start, end;
    ReadShape(start, end);
    platform::BiosSetCursorShape(start | 0x20, end);
}

void ShowCursor() {
    uint8_t start, end;
    ReadShape(start, end);
    platform::BiosSetCursorShape(start & 0x1F, end);
}

void ReadCursorHeight() {
    uint8_t start, end;
    ReadShape(start, end);
    CursorHeight = static_cast<uint8_t>(end + 1);
}

void SetCursorSize(uint8_t lines) {
    const auto end = static_cast<uint8_t>(CursorHeight - 1);
    if (lines == 0)
        platform::BiosSetCursorShape(0x20, end);
    else
        platform::BiosSetCursorShape(static_cast<uint8_t>(CursorHeight - lines), end);
}

void SetVideoMode(uint16_t function) {
    // High byte 0: set video mode; the system never passes another function.
    if ((function >> 8) == 0) platform::BiosSetVideoMode(static_cast<uint8_t>(function & 0xFF));
}

// The machine's retrace wait already lets a retrace in progress pass and returns at the start of
// the next one, as the two loops on the status port do.
void WaitForRetrace() {
    platform::WaitVerticalRetrace();
}

void FlushKeyboard() {
    while (platform::DosKeyAvailable(platform::KeyWait::Peek)) {
        platform::ClearKeyBuffer();
        platform::DosFlushPending();
    }
    platform::DelayMilliseconds(25);
}

void GotoXY(uint8_t column, uint8_t row) {
    platform::BiosSetCursorPosition(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1));
}

}  // namespace appgen
