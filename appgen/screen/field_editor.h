// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one-row answer editor with insert and overwrite modes.
#include <cstdint>

#include "appgen/screen/text.h"

namespace appgen {

// exitKey: 13 Enter, 27 Esc (answer set back to initialText), or the scan codes 72 Up, 80 Down,
// 59 F1, 68 F10.
void EditField(uint8_t column, uint8_t row, uint8_t maxLength, uint8_t textForeground, uint8_t textBackground,
               uint8_t fillForeground, uint8_t fillBackground, Text& answer, Text initialText,
               uint8_t fillChar, uint8_t& exitKey, CharSet allowed);

// The refusal beep: 350 Hz for 5 ms.
void Beep();

}  // namespace appgen
