// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line sound-device menu.
#pragma once
#include <stdint.h>

#include "launcher/console.h"

namespace launcher {

inline constexpr int16_t NoMusic = -1;
inline constexpr int DeviceEntries = 4;

// The DeviceCode of a key byte: '1' 7, '2' 0, '3' 11, '4' -1, any other 1.
int16_t DeviceCodeForKey(int key);

// Clears the screen and prints the entries chosen by bits 0-3 of deviceMask on row 1.
void PrintDeviceMenu(uint16_t deviceMask, ScreenPage& page);

// PrintDeviceMenu, then one key mapped to its DeviceCode.
int16_t DeviceMenu(uint16_t deviceMask, ScreenPage& page);

}  // namespace launcher
