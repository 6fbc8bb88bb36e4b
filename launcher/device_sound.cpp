// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/device_sound.h"

#include "launcher/libraries.h"
#include "launcher/music_player.h"

namespace launcher {

namespace {

constexpr float TwoPi = 6.2831853f;
constexpr float OutputGain = 0.9f * 32767;

// One-pole coefficient from the bilinear-style approximation w/(1+w); close enough below Nyquist.
float LowpassCoefficient(float cutoffHz, int rateHz) {
    const float w = TwoPi * cutoffHz / rateHz;
    return w / (1 + w);
}

float Quantise(float sample, int levels) {
    const float half = levels / 2;  // NOLINT(bugprone-integer-division): levels is even
    float step = sample * half;
    // Half away from zero, as the converter's rounding does; no libm in the launcher.
    // NOLINTBEGIN(bugprone-incorrect-roundings)
    step = step < 0 ? static_cast<float>(static_cast<int>(step - 0.5f))
                    : static_cast<float>(static_cast<int>(step + 0.5f));
    // NOLINTEND(bugprone-incorrect-roundings)
    if (step > half - 1) step = half - 1;
    if (step < -half) step = -half;
    return step / half;
}

}  // namespace

void DeviceSound::Start(openmpt_module* module, int deviceCode, int mixRateHz, int outputRateHz) {
    *this = DeviceSound{};
    module_ = module;
    if (module) read_ = Openmpt()->read_float_mono;
    character_ = CharacterOf(deviceCode, mixRateHz);
    outputRateHz_ = outputRateHz;
    if (character_.lowpassHz > 0)
        lowpassCoefficient_ = LowpassCoefficient(character_.lowpassHz, outputRateHz);
    if (character_.highpassHz > 0)
        highpassCoefficient_ = 1 - LowpassCoefficient(character_.highpassHz, outputRateHz);
}

float DeviceSound::NextSourceSample() {
    if (sourceNext_ == sourceCount_) {
        sourceNext_ = 0;
        sourceCount_ = static_cast<int>(read_(module_, character_.sourceRateHz, 512, source_));
        if (sourceCount_ == 0) return 0;
    }
    return Quantise(source_[sourceNext_++], character_.levels);
}

void DeviceSound::Render(int16_t* out, int frames) {
    if (!module_ || character_.sourceRateHz <= 0 || outputRateHz_ <= 0) {
        for (int i = 0; i < frames; ++i) out[i] = 0;
        return;
    }
    for (int i = 0; i < frames; ++i) {
        phase_ -= character_.sourceRateHz;
        while (phase_ < 0) {
            phase_ += outputRateHz_;
            held_ = NextSourceSample();
        }
        float sample = held_;
        if (lowpassCoefficient_ > 0) {
            low1_ += lowpassCoefficient_ * (sample - low1_);
            low2_ += lowpassCoefficient_ * (low1_ - low2_);
            sample = low2_;
        }
        if (highpassCoefficient_ > 0) {
            highOut_ = highpassCoefficient_ * (highOut_ + sample - highIn_);
            highIn_ = sample;
            sample = highOut_;
        }
        if (sample > 1) sample = 1;
        if (sample < -1) sample = -1;
        out[i] = static_cast<int16_t>(sample * OutputGain);
    }
}

}  // namespace launcher
