// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Picks the display from the environment. Only the programs link it (with every display); the
// machine, the app and the displays themselves never include it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// Chosen by VASK_DISPLAY (headless, or a display of platform/displays.cmake: terminal, window,
// recording); default: the terminal display on the controlling terminal whenever there is one
// (whatever standard output is), otherwise headless if a key script is given. VASK_KEYS names a key
// script (its keys go to scriptKeys), VASK_SNAPSHOTS a snapshot folder, VASK_FRAMES a folder for the
// headless display's frame images.
// Returns null with a message in error when the choice cannot be made.
std::unique_ptr<Display> MakeDisplayFromEnvironment(std::vector<uint16_t>& scriptKeys, std::string& error);

}  // namespace platform
