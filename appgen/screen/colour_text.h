// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The text page and the ways text reaches it: plain writes, pipe-coded colour writes, runs of a
// character and the screen clear. Everything goes straight into the screen memory at VideoSegment.
#include <cstdint>

#include "appgen/screen/text.h"

namespace appgen {

extern uint16_t VideoSegment;  // B000h in mode 7, B800h otherwise; set by InitScreen

void InitScreen();  // reads the BIOS video mode
uint16_t ScreenOffset(uint16_t column, uint16_t row);
uint8_t* ScreenMemory();  // the page at VideoSegment

void WriteText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, const Text& text);
void WriteColourText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, const Text& text);
uint8_t VisibleLength(const Text& text);
Text RepeatChar(uint8_t count, uint8_t character);
void ClearScreen(uint8_t attribute);

// The pipe-code number rule: true when the two characters read as a number, which lands in value.
bool ReadPipeNumber(uint8_t first, uint8_t second, int& value);

}  // namespace appgen
