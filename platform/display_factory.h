// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Picks the display from the environment. Only the programs link it (with every display); the
// machine and the app never do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> MakeTerminalDisplay(std::string& error);
std::unique_ptr<Display> MakeWindowDisplay(std::string& error);

// Chosen by VASK_DISPLAY (headless, terminal, window); default: the terminal display on the
// controlling terminal whenever there is one (whatever standard output is), otherwise headless if a
// key script is given. VASK_KEYS names a key script (its keys go to scriptKeys), VASK_SNAPSHOTS a
// snapshot folder, VASK_FRAMES a folder for the headless display's frame images.
// Returns null with a message in error when the choice cannot be made.
std::unique_ptr<Display> MakeDisplayFromEnvironment(std::vector<uint16_t>& scriptKeys, std::string& error);

}  // namespace platform
