// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "appgen/screen/text.h"

namespace appgen {

// A question on one row followed by a yes/no choice; true for yes.
bool AskYesNo(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, Text prompt,
              uint8_t initialChoice, Text yesText, Text noText, uint8_t yesKey, uint8_t noKey);

}  // namespace appgen
