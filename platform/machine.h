// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/display.h"

namespace platform {

// Name of the environment variable through which the launcher hands over the 80x25 page it printed
// (4000 bytes of cells, then the cursor's column and row, 1-based), so that the program starts on the
// screen the user was looking at, its cursor where the launcher left it.
inline constexpr const char* StartPageVariable = "VASK_START_PAGE";

// Resets the machine, attaches the display, loads the start page if one is named, starts the display.
void StartMachine(Display& display);
bool LoadStartPage(Pc& pc, const char* path);

}  // namespace platform
