// SPDX-License-Identifier: GPL-2.0-or-later
// How each output device sounds: the module is rendered at the device's own sample rate, held for
// each output sample, cut to the device's steps and filtered like its output stage. Renders into the
// caller's buffer; the audio backend only copies it out.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct openmpt_module;

namespace launcher {

struct DeviceCharacter {
    int sourceRateHz;  // rate at which the device is fed samples
    int levels;        // output steps: 256 for an 8-bit converter
    float lowpassHz;   // output filter, 0 for none; two poles
    float highpassHz;  // coupling of a small speaker, 0 for none
};

// The character of a device code; a device that makes no sound has sourceRateHz 0.
DeviceCharacter CharacterOf(int deviceCode, int mixRateHz);

class DeviceSound {
  public:
    void Start(openmpt_module* module, int deviceCode, int mixRateHz, int outputRateHz);
    // Fills `frames` mono samples at the output rate.
    void Render(int16_t* out, int frames);

  private:
    float NextSourceSample();

    openmpt_module* module_ = nullptr;
    size_t (*read_)(openmpt_module*, int32_t, size_t, float*) = nullptr;
    DeviceCharacter character_ = {};
    int outputRateHz_ = 0;
    int phase_ = 0;
    float held_ = 0;
    float source_[512] = {};
    int sourceCount_ = 0;
    int sourceNext_ = 0;
    float lowpassCoefficient_ = 0;
    float highpassCoefficient_ = 0;
    float low1_ = 0;
    float low2_ = 0;
    float highIn_ = 0;
    float highOut_ = 0;
};

}  // namespace launcher
