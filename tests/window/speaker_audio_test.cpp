// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's square wave, recorded through SDL's disk audio driver.
#include "platform/window/speaker_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Waits until the driver has written more than bytes in all (it writes at the pace of real time).
void AwaitRecorded(const std::string& file, std::uintmax_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    while (std::filesystem::file_size(file, error) <= bytes || error) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the audio driver wrote nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<int16_t> Record(uint16_t hz) {
    const std::string file = vasktest::MakeTempDir("speaker") + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    {
        platform::SpeakerAudio speaker;
        EXPECT_TRUE(speaker.audible());
        speaker.Sound(hz);
        AwaitRecorded(file, 8192);
        speaker.Sound(0);
        AwaitRecorded(file, std::filesystem::file_size(file) + 4096);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

TEST(SpeakerAudioTest, ToneIsASquareWaveOfItsFrequencyThenSilence) {
    for (const uint16_t hz : {440, 1000}) {
        const std::vector<int16_t> samples = Record(hz);
        // 44.1 kHz mono: the edges of the wave lie rate / (2 hz) samples apart.
        std::vector<size_t> edges;
        size_t lastSound = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i] != 0) lastSound = i;
            if (samples[i] != 0 && samples[i - 1] != 0 && (samples[i] > 0) != (samples[i - 1] > 0)) {
                edges.push_back(i);
            }
            ASSERT_TRUE(samples[i] == 0 || samples[i] == 6000 || samples[i] == -6000) << samples[i];
        }
        ASSERT_GE(edges.size(), 20u) << hz;
        const double halfPeriod = double(edges.back() - edges.front()) / double(edges.size() - 1);
        EXPECT_NEAR(halfPeriod, 44100.0 / (2.0 * hz), 0.5) << hz;
        EXPECT_LT(lastSound + 1, samples.size()) << "the tone never stopped";
    }
}

TEST(SpeakerAudioTest, WithoutAudioTheSpeakerIsSilentAndHarmless) {
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    platform::SpeakerAudio speaker;
    EXPECT_FALSE(speaker.audible());
    speaker.Sound(440);
    speaker.Sound(0);
}

}  // namespace
