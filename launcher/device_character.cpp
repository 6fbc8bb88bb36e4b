// SPDX-License-Identifier: GPL-2.0-or-later
// Kept apart from the renderer so that a build without libopenmpt (the browser's) shares the table.
#include "launcher/device_sound.h"

namespace launcher {

namespace {
constexpr int SoundSourceRateHz = 7000;  // the Sound Source's fixed rate
}  // namespace

DeviceCharacter CharacterOf(int deviceCode, int mixRateHz) {
    switch (deviceCode) {
        case 0:
            return {mixRateHz, 64, 6000, 180};  // pulse widths of the speaker: about 6 bits
        case 1:
            return {mixRateHz, 256, 0, 0};
        case 7:
            return {mixRateHz, 256, 3800, 0};
        case 11:
            return {SoundSourceRateHz, 256, 3000, 0};
        default:
            return {0, 256, 0, 0};
    }
}

}  // namespace launcher
