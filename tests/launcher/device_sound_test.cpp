// SPDX-License-Identifier: GPL-2.0-or-later
// The devices' output stage on samples of our own: each source sample is held for its share of the
// output samples, the music's end is silence, and the output does not depend on how the audio output
// cuts its buffers.
#include "launcher/device_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Source {
    std::vector<float> samples;
    size_t next = 0;
};

size_t ReadSource(void* source, int, float* samples, size_t count) {
    Source& s = *static_cast<Source*>(source);
    const size_t n = std::min(count, s.samples.size() - s.next);
    std::copy_n(s.samples.begin() + static_cast<long>(s.next), n, samples);
    s.next += n;
    return n;
}

// Levels in -1.5..1.5, some beyond the converter's range.
std::vector<float> Noise(size_t count) {
    std::vector<float> samples(count);
    uint32_t x = 12345;
    for (float& s : samples) {
        x = x * 1103515245 + 12345;
        s = static_cast<float>(static_cast<int>(x >> 16 & 0x3FF) - 512) / 340.0f;
    }
    return samples;
}

std::vector<int16_t> Render(const std::vector<float>& samples, int device, int outputRateHz, size_t frames,
                            const std::vector<int>& pieces) {
    Source source{samples};
    static launcher::DeviceSound sound;
    sound.Start(ReadSource, &source, device, 10000, outputRateHz);
    std::vector<int16_t> out(frames);
    for (size_t done = 0, piece = 0; done < frames; ++piece) {
        const size_t n = std::min<size_t>(static_cast<size_t>(pieces[piece % pieces.size()]), frames - done);
        sound.Render(out.data() + done, static_cast<int>(n));
        done += n;
    }
    return out;
}

constexpr int OutputRates[] = {48000, 44100, 96000, 8000};

TEST(DeviceSound, HoldsEachSampleForItsShareOfTheOutputThenFallsSilent) {
    // Exact converter steps (and one beyond the top) pass the plain converter unchanged but for the cut.
    std::vector<float> samples;
    for (int i = 0; i < 997; ++i) samples.push_back(static_cast<float>((i * 37) % 256 - 128) / 128);
    samples.push_back(1.5f);
    for (int rate : OutputRates) {
        SCOPED_TRACE(rate);
        const size_t frames = samples.size() * static_cast<size_t>(rate) / 10000 + 50;
        const std::vector<int16_t> out = Render(samples, 1, rate, frames, {1024});
        for (size_t i = 0; i < frames; ++i) {
            // Output sample i plays the last source sample due by its end.
            const size_t due =
                ((i + 1) * 10000 + static_cast<size_t>(rate) - 1) / static_cast<size_t>(rate) - 1;
            const float level = due < samples.size() ? std::min(samples[due], 127.0f / 128) : 0;
            ASSERT_EQ(out[i], static_cast<int16_t>(level * 0.9f * 32767)) << i;
        }
    }
}

TEST(DeviceSound, BufferSizesDoNotChangeTheSound) {
    const std::vector<float> samples = Noise(20000);
    for (int device : {7, 0, 1, 11})
        for (int rate : OutputRates) {
            SCOPED_TRACE(testing::Message() << "device " << device << " at " << rate);
            const size_t frames = 3 * static_cast<size_t>(rate);  // the source runs out on the way
            const std::vector<int16_t> whole = Render(samples, device, rate, frames, {1 << 30});
            const std::vector<int16_t> cut =
                Render(samples, device, rate, frames, {1, 2, 3, 5, 8, 13, 1024, 7});
            int worst = 0;
            for (size_t i = 0; i < frames; ++i) worst = std::max(worst, std::abs(whole[i] - cut[i]));
            EXPECT_LE(worst, 1) << "the two differ by rounding at most";
            EXPECT_NE(*std::max_element(whole.begin(), whole.end()), 0);
            EXPECT_EQ(whole.back(), 0) << "silence once the music has ended";
        }
}

}  // namespace
