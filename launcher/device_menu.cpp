// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/device_menu.h"

namespace launcher {

namespace {

// Texts in place rather than pointers to them: each pointer would cost a relocation in the image.
constexpr char EntryTexts[DeviceEntries][20] = {
    "[1] - SoundBlaster ",
    "[2] - PC Speeker ",
    "[3] - Sound Source ",
    "[4] - None ",
};

}  // namespace

int16_t DeviceCodeForKey(int key) {
    switch (key) {
        case '1':
            return 7;
        case '2':
            return 0;
        case '3':
            return 11;
        case '4':
            return NoMusic;
        default:
            return 1;
    }
}

void PrintDeviceMenu(uint16_t deviceMask, ScreenPage& page) {
    ClearScreen(page);
    for (int bit = 0; bit < DeviceEntries; ++bit)
        if (deviceMask & (1u << bit)) Print(page, EntryTexts[bit]);
}

int16_t DeviceMenu(uint16_t deviceMask, ScreenPage& page) {
    StartKeyboard();
    PrintDeviceMenu(deviceMask, page);
    const int key = ReadKey();
    QuietKeyboard();
    return DeviceCodeForKey(key);
}

}  // namespace launcher
