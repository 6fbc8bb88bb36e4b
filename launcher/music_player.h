// SPDX-License-Identifier: GPL-2.0-or-later
// The MusicPlayer: plays a ProTracker module in the background on one of sixteen output devices.
// The module renders with libopenmpt; the device's character (sample rate, 8-bit steps, filters) is
// applied on top; SDL's audio thread plays the result on the machine's one audio output.
#pragma once
#include <stdint.h>

namespace launcher {

enum MusicResult : int {
    MusicPlaying = 0,
    MusicUnreadable = 1,
    MusicAlreadyPlaying = 2,
    MusicNoMemory = 4,
    MusicNoLibrary = 8
};  // the system has no libopenmpt

inline constexpr int PlayModeLoop = 4;
inline constexpr int LoopMixRateHz = 10000;  // what the launcher plays its module at
inline constexpr int PlayerDevices = 16;
inline constexpr int NoSoundDevice = 15;

void InitPlayer();
void SetChannelVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);
void PlayModule(const char* fileName, int playMode, int effectFlag, int mixRateHz, int deviceCode,
                int* musicResult);
void StopPlayer();

// The device PlayModule plays on after the fallback (what InitPlayer found); for tests and figures.
int SelectedDevice();
// Sample rate of the audio output (0 when there is none).
int OutputRate();
bool DeviceAvailable(int deviceCode);

// The four operations as the run sequence calls them; tests hand in their own.
struct MusicPlayer {
    void (*initPlayer)();
    void (*setChannelVolumes)(uint8_t, uint8_t, uint8_t, uint8_t);
    void (*playModule)(const char*, int, int, int, int, int*);
    void (*stopPlayer)();
};

inline constexpr MusicPlayer SystemPlayer = {InitPlayer, SetChannelVolumes, PlayModule, StopPlayer};

}  // namespace launcher
