// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/music_player.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "formats/mod_header.h"
#include "launcher/device_sound.h"
#include "launcher/libraries.h"
#include "launcher/private/player_hooks.h"

namespace launcher {

void* (*ModuleAllocator)(size_t bytes) = malloc;

namespace {

constexpr int ModuleChannels = 4;
constexpr int FallbackOutputRateHz = 48000;

bool Initialised = false;
bool Playing = false;
bool Available[PlayerDevices] = {};
// The four channel volumes, one byte each from channel 1 up, and whether the audio thread has still to
// take them; both are shared with the audio thread.
std::atomic<uint32_t> Volumes = 0;
std::atomic<bool> VolumesChanged = false;
SDL_AudioDeviceID Output = 0;
int OutputRateHz = 0;
int Selected = NoSoundDevice;
openmpt_module_ext* Module = nullptr;
DeviceSound Sound;

void ApplyVolumes();

void FeedOutput(void*, Uint8* stream, int bytes) {
    if (VolumesChanged.exchange(false, std::memory_order_acquire)) ApplyVolumes();
    Sound.Render(reinterpret_cast<int16_t*>(stream), bytes / 2);
}

// A machine without a sound card simply has no sound; the audio back ends' complaints about it on
// the error output would only litter the screen the child takes over.
int MuteErrorOutput() {
    fflush(stderr);
    const int saved = static_cast<int>(syscall(SYS_dup, STDERR_FILENO));
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        syscall(SYS_dup3, null, STDERR_FILENO, 0);  // null is never 2: that one is open
        close(null);
    }
    return saved;
}

void RestoreErrorOutput(int saved) {
    if (saved < 0) return;
    syscall(SYS_dup3, saved, STDERR_FILENO, 0);
    close(saved);
}

// The one audio output, mono at its native rate; 0 when there is none.
SDL_AudioDeviceID OpenOutput(const SdlCalls& sdl) {
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec native;
    SDL_AudioSpec wanted = {};
    wanted.freq = FallbackOutputRateHz;
    // Newer SDL says the output's own rate; older ones take the fallback and resample.
    if (sdl.GetDefaultAudioInfo && sdl.GetDefaultAudioInfo(nullptr, &native, 0) == 0 && native.freq > 0)
        wanted.freq = native.freq;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = FeedOutput;
    SDL_AudioSpec obtained;
    const SDL_AudioDeviceID output =
        sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (output) OutputRateHz = obtained.freq;
    return output;
}

// Joins SDL's audio thread before anything it reads goes away.
void CloseOutput() {
    const SdlCalls* sdl = Sdl();
    if (Output) sdl->CloseAudioDevice(Output);
    Output = 0;
    if (Initialised && sdl) sdl->QuitSubSystem(SDL_INIT_AUDIO);
    Initialised = false;
}

int ResolveDevice(int deviceCode) {
    if (deviceCode < 0 || deviceCode >= PlayerDevices) return NoSoundDevice;
    for (int i = 0; i < PlayerDevices; ++i) {
        const int code = (deviceCode + i) % PlayerDevices;
        if (Available[code]) return code;
    }
    return NoSoundDevice;
}

void ApplyVolumes() {
    const uint32_t volumes = Volumes.load(std::memory_order_relaxed);
    openmpt_module_ext_interface_interactive interactive;
    if (Module && Openmpt()->ext_get_interface(Module, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                               sizeof interactive))
        for (int channel = 0; channel < ModuleChannels; ++channel)
            interactive.set_channel_volume(Module, channel, (volumes >> 8 * channel & 0xFF) / 255.0);
}

// Reads exactly the module its header describes; a trailing record behind it is left alone. Effect
// flag 1 leaves the plain volume slides out.
int LoadModule(const char* fileName, int playMode, int effectFlag) {
    FILE* file = fopen(fileName, "rbe");
    if (!file) return MusicUnreadable;
    uint8_t header[formats::ModHeaderBytes];
    const long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    fseek(file, 0, SEEK_SET);
    const bool headerRead = size > 0 && fread(header, 1, sizeof header, file) == sizeof header;
    size_t length = headerRead ? formats::ExpectedModuleLength(header, sizeof header) : 0;
    // S3M, XM and IT: the whole file, read the same way.
    const bool later = headerRead && length == 0 &&
                       formats::LaterTrackerFormat(header, sizeof header) != formats::TrackerFormat::None;
    if (later) length = static_cast<size_t>(size);
    if (length == 0 || static_cast<size_t>(size) < length) {
        fclose(file);
        return MusicUnreadable;
    }
    uint8_t* data = static_cast<uint8_t*>(ModuleAllocator(length));
    if (!data) {
        fclose(file);
        return MusicNoMemory;
    }
    for (size_t i = 0; i < sizeof header; ++i) data[i] = header[i];
    const size_t rest = length - sizeof header;
    const bool whole = fread(data + sizeof header, 1, rest, file) == rest;
    fclose(file);
    int error = OPENMPT_ERROR_OK;
    const OpenmptCalls& openmpt = *Openmpt();
    if (whole) {
        if (effectFlag == 1 && !later) formats::DropVolumeSlides(data);
        Module = openmpt.ext_create_from_memory(data, length, openmpt.log_func_silent, nullptr, nullptr,
                                                nullptr, &error, nullptr, nullptr);
    }
    free(data);
    if (!Module) return error == OPENMPT_ERROR_OUT_OF_MEMORY ? MusicNoMemory : MusicUnreadable;
    openmpt_module* module = openmpt.ext_get_module(Module);
    openmpt.set_repeat_count(module, playMode == PlayModeLoop ? -1 : 0);
    MixLikeDos(openmpt, module);
    ApplyVolumes();
    return MusicPlaying;
}

}  // namespace

void InitPlayer() {
    if (Initialised || Playing) return;
    Initialised = true;
    for (bool& available : Available) available = false;
    Available[NoSoundDevice] = true;
    const SdlCalls* sdl = Sdl();
    if (!sdl) return;
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const int savedError = MuteErrorOutput();
    Output = OpenOutput(*sdl);
    RestoreErrorOutput(savedError);
    if (!Output) return;
    // The machine's audio output carries the Sound Blaster, the speaker and the LPT1 converters.
    Available[0] = Available[1] = Available[7] = Available[11] = true;
}

void SetChannelVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
    Volumes.store(v1 | v2 << 8 | v3 << 16 | static_cast<uint32_t>(v4) << 24, std::memory_order_relaxed);
    // While playing, the audio thread takes them before its next buffer.
    VolumesChanged.store(true, std::memory_order_release);
}

void PlayModule(const char* fileName, int playMode, int effectFlag, int mixRateHz, int deviceCode,
                int* musicResult) {
    if (Playing) {
        *musicResult = MusicAlreadyPlaying;
        return;
    }
    if (!Initialised) InitPlayer();
    *musicResult = Openmpt() ? LoadModule(fileName, playMode, effectFlag) : MusicNoLibrary;
    if (*musicResult != MusicPlaying) {
        CloseOutput();
        return;
    }
    Selected = ResolveDevice(deviceCode);
    Sound.Start(Openmpt()->ext_get_module(Module), Selected, mixRateHz, OutputRateHz);
    Playing = true;
    if (Output && Selected != NoSoundDevice) Sdl()->PauseAudioDevice(Output, 0);
}

void StopPlayer() {
    if (!Playing) return;
    CloseOutput();
    Openmpt()->ext_destroy(Module);
    Module = nullptr;
    Sound.Start(nullptr, NoSoundDevice, 0, 0);
    Playing = false;
}

int SelectedDevice() {
    return Selected;
}

int OutputRate() {
    return Output ? OutputRateHz : 0;
}

bool DeviceAvailable(int deviceCode) {
    return deviceCode >= 0 && deviceCode < PlayerDevices && Available[deviceCode];
}

}  // namespace launcher
