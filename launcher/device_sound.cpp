// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/device_sound.h"

#include "launcher/libraries.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace launcher {

namespace {

constexpr float TwoPi = 6.2831853f;
constexpr float OutputGain = 0.9f * 32767;

using Quad = DeviceSound::Quad;
typedef int32_t QuadWords __attribute__((vector_size(4 * sizeof(int32_t))));
typedef int16_t QuadSamples __attribute__((vector_size(4 * sizeof(int16_t))));

// One-pole coefficient from the bilinear-style approximation w/(1+w); close enough below Nyquist.
float LowpassCoefficient(float cutoffHz, int rateHz) {
    const float w = TwoPi * cutoffHz / rateHz;
    return w / (1 + w);
}

// The converter's steps, four samples at a time; `count` rounded up stays within `samples`.
void Quantise(float* samples, int count, int levels) {
    const float half = static_cast<float>(levels) / 2;
    for (int i = 0; i < count; i += 4) {
        Quad step;
        __builtin_memcpy(&step, samples + i, sizeof step);
        step *= half;
        step = step > half - 1 ? half - 1 : step;
        step = step < -half ? -half : step;
        // Half away from zero, as the converter's rounding does; no libm in the launcher.
        step += step < 0 ? -0.5f : 0.5f;
        step = __builtin_convertvector(__builtin_convertvector(step, QuadWords), Quad) * (1 / half);
        __builtin_memcpy(samples + i, &step, sizeof step);
    }
}

// One output sample of the output stage fed `sample`: the two low poles, then the speaker's coupling.
float Filter(float sample, float lowpass, float highpass, float (&s)[4]) {
    if (lowpass > 0) {
        s[0] += lowpass * (sample - s[0]);
        s[1] += lowpass * (s[0] - s[1]);
        sample = s[1];
    }
    if (highpass > 0) {
        s[2] = highpass * (s[2] + sample - s[3]);
        s[3] = sample;
        sample = s[2];
    }
    return sample;
}

// The first `count` of the eight samples; all eight when `room` says the buffer has them, as the
// next run writes over the rest.
inline void Store(Quad low, Quad high, int16_t* out, int count, bool room) {
#ifdef __SSE2__
    const __m128i both = _mm_packs_epi32(_mm_cvttps_epi32(low), _mm_cvttps_epi32(high));
    if (room) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), both);
        return;
    }
    int16_t lanes[DeviceSound::Lanes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), both);
#else
    const QuadSamples a = __builtin_convertvector(__builtin_convertvector(low, QuadWords), QuadSamples);
    const QuadSamples b = __builtin_convertvector(__builtin_convertvector(high, QuadWords), QuadSamples);
    int16_t lanes[DeviceSound::Lanes];
    __builtin_memcpy(lanes, &a, sizeof a);
    __builtin_memcpy(lanes + 4, &b, sizeof b);
    if (room) count = DeviceSound::Lanes;
#endif
    for (int lane = 0; lane < count; ++lane) out[lane] = lanes[lane];
}

// Cut to the output's range; only the speaker's coupling can overshoot it.
inline Quad Clamp(Quad q) {
    q = q > OutputGain ? OutputGain : q;
    return q < -OutputGain ? -OutputGain : q;
}

size_t ReadModule(void* module, int rateHz, float* samples, size_t count) {
    // The module came from the loaded library, so its calls are there.
    return Openmpt()->read_float_mono(static_cast<openmpt_module*>(module), rateHz, count, samples);
}

}  // namespace

void MixLikeDos(const OpenmptCalls& openmpt, openmpt_module* module) {
    // libopenmpt 0.4 (Debian 11) has only the older name of the call.
    if (auto set = openmpt.ctl_set_text ? openmpt.ctl_set_text : openmpt.ctl_set)
        set(module, "render.resampler.emulate_amiga", "0");
    openmpt.set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    openmpt.set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
}

void DeviceSound::Start(openmpt_module* module, int deviceCode, int mixRateHz, int outputRateHz) {
    Start(module ? ReadModule : nullptr, module, deviceCode, mixRateHz, outputRateHz);
}

void DeviceSound::Start(SourceRead read, void* source, int deviceCode, int mixRateHz, int outputRateHz) {
    read_ = read;
    source_ = source;
    character_ = CharacterOf(deviceCode, mixRateHz);
    outputRateHz_ = 0;
    carried_ = held_ = sampleCount_ = sampleNext_ = 0;
    sample_ = 0;
    state_ = Quad{};
    if (outputRateHz <= 0 || outputRateHz > MaxRateHz || character_.sourceRateHz > MaxRateHz) return;
    outputRateHz_ = outputRateHz;
    const float lowpass =
        character_.lowpassHz > 0 ? LowpassCoefficient(character_.lowpassHz, outputRateHz) : 0;
    const float highpass =
        character_.highpassHz > 0 ? 1 - LowpassCoefficient(character_.highpassHz, outputRateHz) : 0;
    highpass_ = highpass > 0;
    if (character_.sourceRateHz > 0) {
        runs_ = outputRateHz / character_.sourceRateHz;
        remainder_ = outputRateHz % character_.sourceRateHz;
    }
    // The stage is linear: its response to each term alone, sample by sample, adds up to the whole.
    for (int term = 0; term < Terms; ++term) {
        float s[4] = {};
        if (term > 0) s[term - 1] = 1;
        const float sample = term == 0 ? 1 : 0;
        float* output = reinterpret_cast<float*>(output_[term]);
        for (int lane = 0; lane < Lanes; ++lane) {
            const float value = Filter(sample, lowpass, highpass, s) * OutputGain;
            __builtin_memcpy(output + lane, &value, sizeof value);
            __builtin_memcpy(&next_[lane][term], s, sizeof s);
        }
    }
}

int DeviceSound::Refill() {
    const int count = static_cast<int>(read_(source_, character_.sourceRateHz, samples_, SourceBlock));
    Quantise(samples_, count, character_.levels);
    return count;
}

void DeviceSound::Render(int16_t* out, int frames) {
    const int sourceRateHz = character_.sourceRateHz;
    int i = 0;
    if (read_ && sourceRateHz > 0 && outputRateHz_ > 0) {
        // Kept in registers through the loop.
        int carried = carried_, held = held_;
        float sample = sample_;
        Quad state = state_;
        while (i < frames) {
            // Output sample i plays the last source sample due by its end; a source sample that none
            // lasts through (an output slower than the source) is passed over.
            while (held == 0) {
                if (sampleNext_ == sampleCount_) {
                    sampleNext_ = 0;
                    sampleCount_ = Refill();
                }
                sample = sampleCount_ ? samples_[sampleNext_++] : 0;
                held = runs_;
                carried += remainder_;
                if (carried >= sourceRateHz) {
                    carried -= sourceRateHz;
                    ++held;
                }
            }
            int run = held < Lanes ? held : Lanes;
            if (run > frames - i) run = frames - i;
            const float l1 = state[0], l2 = state[1];
            Quad low = sample * output_[0][0] + l1 * output_[1][0] + l2 * output_[2][0];
            Quad high = sample * output_[0][1] + l1 * output_[1][1] + l2 * output_[2][1];
            const Quad* next = next_[run - 1];
            const Quad before = state;
            state = sample * next[0] + l1 * next[1] + l2 * next[2];
            if (highpass_) {
                const float h1 = before[2], h2 = before[3];
                low = Clamp(low + h1 * output_[3][0] + h2 * output_[4][0]);
                high = Clamp(high + h1 * output_[3][1] + h2 * output_[4][1]);
                state += h1 * next[3] + h2 * next[4];
            }
            Store(low, high, out + i, run, frames - i >= Lanes);
            held -= run;
            i += run;
        }
        carried_ = carried;
        held_ = held;
        sample_ = sample;
        state_ = state;
    }
    for (; i < frames; ++i) out[i] = 0;
}

}  // namespace launcher
