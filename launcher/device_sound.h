// SPDX-License-Identifier: GPL-2.0-or-later
// How each output device sounds: the module is rendered at the device's own sample rate, held for
// each output sample, cut to the device's steps and filtered like its output stage. Renders into the
// caller's buffer; the audio backend only copies it out.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct openmpt_module;

namespace launcher {

struct OpenmptCalls;

struct DeviceCharacter {
    int sourceRateHz;  // rate at which the device is fed samples
    int levels;        // output steps: 256 for an 8-bit converter
    float lowpassHz;   // output filter, 0 for none; two poles
    float highpassHz;  // coupling of a small speaker, 0 for none
};

// The character of a device code; a device that makes no sound has sourceRateHz 0.
DeviceCharacter CharacterOf(int deviceCode, int mixRateHz);

// Sets a loaded module up to mix as a DOS player did: no Amiga filter model, no interpolation between
// sample points, no volume ramps.
void MixLikeDos(const OpenmptCalls& openmpt, openmpt_module* module);

// Fills up to `count` samples in -1..1 at `rateHz` from `source`; how many it gave, 0 when none are left.
using SourceRead = size_t (*)(void* source, int rateHz, float* samples, size_t count);

class DeviceSound {
  public:
    void Start(openmpt_module* module, int deviceCode, int mixRateHz, int outputRateHz);
    // Any other source of samples, such as music rendered beforehand.
    void Start(SourceRead read, void* source, int deviceCode, int mixRateHz, int outputRateHz);
    // Fills `frames` mono samples at the output rate.
    void Render(int16_t* out, int frames);

    // Output samples worked out together: a held sample lasts several output samples (4.8 for 10 kHz
    // at 48 kHz), and while it is held the filters' response is a fixed sum of their state and it.
    typedef float Quad __attribute__((vector_size(4 * sizeof(float))));
    static constexpr int Lanes = 8;  // two quads
    static constexpr int Terms = 5;  // the held sample, both low poles, the high pass's output and input

  private:
    // Reads and quantises the next block of source samples; how many it holds.
    int Refill();

    static constexpr int SourceBlock = 512;
    // Rates up to this keep the run counting below within an int.
    static constexpr int MaxRateHz = 1 << 20;

    SourceRead read_ = nullptr;
    void* source_ = nullptr;
    DeviceCharacter character_ = {};
    int outputRateHz_ = 0;
    // A source sample lasts outputRate / sourceRate output samples: runs_ whole ones, one more each time
    // the remainders add up to a whole (Bresenham's count).
    int runs_ = 0;
    int remainder_ = 0;
    int carried_ = 0;
    int held_ = 0;  // output samples the held sample still lasts
    float sample_ = 0;
    bool highpass_ = false;
    Quad state_ = {};  // the terms after the held sample
    // For each term: the output 1..Lanes samples on (scaled to the output), and the state after them.
    Quad output_[Terms][2] = {};
    Quad next_[Lanes][Terms] = {};
    float samples_[SourceBlock] = {};
    int sampleCount_ = 0;
    int sampleNext_ = 0;
};

}  // namespace launcher
