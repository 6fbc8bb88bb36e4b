// SPDX-License-Identifier: GPL-2.0-or-later
// The music player on SDL's dummy and disk audio drivers: device availability and fallback, the
// results of PlayModule, and what each device sounds like.
#include "launcher/music_player.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "launcher/private/player_hooks.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/music_signal.h"
#include "tools/modgen/mod_writer.h"

namespace {

using namespace launchertest;

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dummy driver lets the player open an output without any audio hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        module = scratch.path + "/MUSIC.SWP";
        WriteFile(module, SmallModule());
    }
    void TearDown() override {
        // Stops the player even when a test failed midway, so the next test never starts with
        // music still playing. The driver variable is also cleared, including any value that
        // Record left set.
        launcher::StopPlayer();
        unsetenv("SDL_AUDIODRIVER");
    }
    // Calls init, volumes and play in the same order as the recorded calls in the fixture. result
    // starts at -1, so a call that never writes it cannot pass for a valid result.
    int Play(const std::string& file, int device) {
        launcher::InitPlayer();
        launcher::SetChannelVolumes(255, 255, 255, 255);
        int result = -1;
        launcher::PlayModule(file.c_str(), launcher::PlayModeLoop, 0, 10000, device, &result);
        return result;
    }
    ScratchDirectory scratch;
    std::string module;
};

TEST_F(PlayerTest, DevicesOfAMachineWithOneAudioOutput) {
    launcher::InitPlayer();
    // The codes -1 and 16 check both sides of the range. Only codes 0, 1, 7, 11 and 15 are
    // reported as present on the dummy driver.
    for (int code = -1; code <= 16; ++code) {
        const bool expected = code == 0 || code == 1 || code == 7 || code == 11 || code == 15;
        EXPECT_EQ(launcher::DeviceAvailable(code), expected) << code;
    }
    EXPECT_GT(launcher::OutputRate(), 0);
}

TEST_F(PlayerTest, FallbackGoesUpTheCodes) {
    struct Case {
        int asked;
        int played;
    };
    // An unavailable code plays on the next available code above it. For example, 2, 5 and 6 land
    // on 7, 8 lands on 11, and 12 and 14 land on 15. Available codes play as asked.
    const Case cases[] = {{7, 7}, {0, 0},  {1, 1},   {11, 11}, {2, 7},  {5, 7},
                          {6, 7}, {8, 11}, {12, 15}, {14, 15}, {15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(Play(module, c.asked), launcher::MusicPlaying);
        EXPECT_EQ(launcher::SelectedDevice(), c.played);
        launcher::StopPlayer();
    }
}

TEST_F(PlayerTest, NoAudioOutputMeansNoSoundNotAnError) {
    // A driver that cannot open still leaves PlayModule reporting MusicPlaying. Only
    // SelectedDevice shows that no device was chosen, and every code then reads as unavailable.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(Play(module, 7), launcher::MusicPlaying);
    EXPECT_EQ(launcher::SelectedDevice(), launcher::NoSoundDevice);
    EXPECT_FALSE(launcher::DeviceAvailable(7));
    EXPECT_FALSE(launcher::DeviceAvailable(0));
}

void* NoMemory(size_t) {
    return nullptr;
}

TEST_F(PlayerTest, Results) {
    const Bytes whole = SmallModule();
    Bytes sauced = whole;
    sauced.push_back(0xFF);
    sauced.push_back(0x1A);
    // A module followed by 0xFF 0x1A and 128 more bytes. Bytes beyond the module must not make it
    // unreadable.
    sauced.resize(sauced.size() + 128, 'S');
    struct Case {
        const char* name;
        bool exists;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"missing file", false, {}, launcher::MusicUnreadable},
        {"empty file", true, {}, launcher::MusicUnreadable},
        {"header only", true, Bytes(whole.begin(), whole.begin() + 1084), launcher::MusicUnreadable},
        {"last sample byte missing", true, Bytes(whole.begin(), whole.end() - 1), launcher::MusicUnreadable},
        {"not a module", true, Bytes(4000, 'x'), launcher::MusicUnreadable},
        {"whole module", true, whole, launcher::MusicPlaying},
        {"module with a record behind it", true, sauced, launcher::MusicPlaying},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.path + "/case.mod";
        // Removed first, so the "missing file" case really has no file and each case sees only its
        // own bytes.
        std::filesystem::remove(file);
        if (c.exists) WriteFile(file, c.bytes);
        EXPECT_EQ(Play(file, 7), c.result);
        launcher::StopPlayer();
    }
}

TEST_F(PlayerTest, AlreadyPlayingAndOutOfMemory) {
    EXPECT_EQ(Play(module, 7), launcher::MusicPlaying);
    // A second PlayModule while playing is refused and keeps the first device. Here the device
    // stays 7 even though 1 was asked for.
    EXPECT_EQ(Play(module, 1), launcher::MusicAlreadyPlaying);
    EXPECT_EQ(launcher::SelectedDevice(), 7);
    launcher::StopPlayer();
    launcher::StopPlayer();  // not playing: nothing

    // ModuleAllocator is swapped for one that always fails, then set back to malloc. EXPECT does
    // not abort, so the allocator is restored even when the check fails.
    launcher::ModuleAllocator = NoMemory;
    EXPECT_EQ(Play(module, 7), launcher::MusicNoMemory);
    launcher::ModuleAllocator = malloc;
    EXPECT_EQ(Play(module, 7), launcher::MusicPlaying);
}

// Plays `bytes` on `device` through SDL's disk driver until `seconds` of output are written.
struct DiskRecording {
    // Leading all-zero samples are skipped, so these start at the first non-silent sample.
    std::vector<float> samples;  // from the first sound on
    int rateHz;
    // Size of the whole disk output, leading silence included.
    size_t rawBytes;
};

// Leaves SDL_AUDIODRIVER set to disk, and TearDown clears it. A laterVolume of -1 means the
// volumes are not changed after PlayModule.
DiskRecording Record(const ScratchDirectory& scratch, const Bytes& bytes, int device, double seconds,
                     uint8_t volume = 255, int effectFlag = 0, int laterVolume = -1) {
    const std::string file = scratch.path + "/music.mod";
    const std::string output = scratch.path + "/output.raw";
    WriteFile(file, bytes);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    // A delay of 0 lets the disk driver write as fast as it can, so a recording of seconds of
    // music does not take seconds of wall time.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    launcher::InitPlayer();
    launcher::SetChannelVolumes(volume, volume, volume, volume);
    int result = -1;
    launcher::PlayModule(file.c_str(), launcher::PlayModeLoop, effectFlag, 10000, device, &result);
    EXPECT_EQ(result, launcher::MusicPlaying);
    if (laterVolume >= 0) {
        const uint8_t v = static_cast<uint8_t>(laterVolume);
        launcher::SetChannelVolumes(v, v, v, v);
    }
    // The output is 16-bit mono, 2 bytes per sample. Half a second is added as margin. For
    // example, 1.0 s at a rate of 10000 waits for 30000 bytes beyond the current size.
    const int rate = launcher::OutputRate();
    // Silence written while the output was still paused comes on top.
    const auto wanted =
        std::filesystem::file_size(output) + static_cast<std::uintmax_t>((seconds + 0.5) * rate * 2);
    // The wait is capped at 60 s, so a stalled output ends in a failed comparison instead of a
    // hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(output) < wanted && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    launcher::StopPlayer();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    const Bytes raw = ReadFile(output);
    DiskRecording recording{{}, rate, raw.size()};
    // The output runs paused, in silence, until the module plays.
    size_t i = 0;
    while (i + 1 < raw.size() && raw[i] == 0 && raw[i + 1] == 0) i += 2;
    for (; i + 1 < raw.size() && recording.samples.size() < seconds * rate; i += 2)
        recording.samples.push_back(static_cast<int16_t>(raw[i] | raw[i + 1] << 8) / 32768.0f);
    return recording;
}

double SongSeconds(const Bytes& bytes) {
    // Builds the module in memory and asks libopenmpt for its duration.
    openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    const double seconds = openmpt_module_get_duration_seconds(m);
    openmpt_module_destroy(m);
    return seconds;
}

// A high-frequency measure: energy of the sample-to-sample differences against the energy.
double Roughness(const std::vector<float>& s) {
    // d sums the squared steps between neighbours and e sums the squared levels. A constant signal
    // gives 0, a signal alternating between +1 and -1 gives 4, and silence gives 0.
    double d = 0, e = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        d += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        e += s[i] * s[i];
    }
    return e > 0 ? d / e : 0;
}

TEST_F(PlayerTest, EachDevicePlaysTheMusicAndLoopsPastTheEnd) {
    const Bytes song = SmallModule(32, 6);
    const double songSeconds = SongSeconds(song);
    // 32 rows at speed 6 give 192 ticks. At the default tempo of 125 a tick lasts 0.02 s, so the
    // song lasts 3.84 s.
    ASSERT_NEAR(songSeconds, 3.84, 0.01);
    // The window of 500 samples at 10000 Hz is 50 ms, the same as rateHz / 20 below, so the
    // reference and the recorded envelopes line up step by step.
    const std::vector<double> reference = Envelope(ReferenceRender(song, 10000, 2 * songSeconds), 500);
    // Indexed by device code, so the codes up to 11 used here fit.
    double roughness[16] = {};
    for (int device : {7, 0, 1, 11}) {
        SCOPED_TRACE(device);
        // 2.2 song lengths leave room for two complete passes after the leading silence is
        // skipped.
        const DiskRecording r = Record(scratch, song, device, 2.2 * songSeconds);
        ASSERT_GT(r.rateHz, 0);
        const size_t songSamples = static_cast<size_t>(songSeconds * r.rateHz);
        ASSERT_GE(r.samples.size(), 2 * songSamples);
        const std::vector<float> first(r.samples.begin(), r.samples.begin() + songSamples);
        const std::vector<float> second(r.samples.begin() + songSamples, r.samples.begin() + 2 * songSamples);
        const int window = r.rateHz / 20;
        const std::vector<double> firstEnvelope = Envelope(first, window);
        EXPECT_GT(Correlation(firstEnvelope, reference), 0.9) << "the device plays the module";
        EXPECT_GT(Correlation(firstEnvelope, Envelope(second, window)), 0.9) << "the song repeats";
        roughness[device] = Roughness(first);
    }
    // The Sound Source's slow rate and its filter leave less treble than the plain converter.
    EXPECT_LT(roughness[11], roughness[1]);
}

TEST_F(PlayerTest, ChannelVolumesApply) {
    const DiskRecording r = Record(scratch, SmallModule(), 7, 1.0, 0);
    // Output was written, but every sample was zero and was skipped as leading silence.
    EXPECT_GT(r.rawBytes, static_cast<size_t>(r.rateHz));
    EXPECT_TRUE(r.samples.empty()) << "every channel at volume 0: silence throughout";
    // Volumes set while the music plays take effect.
    const DiskRecording later = Record(scratch, SmallModule(), 7, 1.0, 0, 0, 255);
    EXPECT_FALSE(later.samples.empty());
}

// One held tone with `effect` 0F (a fast slide down) on every row.
Bytes SlidingModule(uint8_t effect) {
    modgen::Module m;
    // The same 16-sample square wave as SmallModule. The note is struck only on row 0 of channel
    // 0, and later rows carry only the effect. Effect 0 gets parameter 0, so it leaves the tone
    // held.
    m.instruments[0].data = std::vector<int8_t>(64);
    for (int i = 0; i < 64; ++i) m.instruments[0].data[i] = static_cast<int8_t>((i / 8) % 2 ? 100 : -100);
    m.instruments[0].loopLength = 64;
    modgen::Pattern p{};
    for (int row = 0; row < modgen::Rows; ++row)
        p[row][0] = {0, 0, effect, effect ? uint8_t{0x0F} : uint8_t{0}};
    p[0][0].instrument = 1;
    p[0][0].period = modgen::Period(24);
    m.patterns.push_back(p);
    m.order = {0};
    return modgen::WriteModule(m);
}

double Energy(const std::vector<float>& samples, int rateHz) {
    double e = 0;
    for (float s : samples) e += s * s;
    // Sum of squares divided by the rate, so recordings of equal length can be compared as a
    // ratio.
    return e / rateHz;
}

TEST_F(PlayerTest, EffectFlagOneIgnoresOnlyThePlainVolumeSlide) {
    struct Case {
        const char* name;
        uint8_t effect;
        int flag;
        bool fades;
    };
    const Case cases[] = {
        {"volume slide played", 0xA, 0, true},
        {"volume slide ignored", 0xA, 1, false},
        {"vibrato with volume slide still played", 0x6, 1, true},
    };
    // The held tone with no effect is the reference loudness. A fade must drop below 20% of it,
    // and an ignored slide must stay within 10% of it.
    const DiskRecording held = Record(scratch, SlidingModule(0), 7, 1.0);
    const double steady = Energy(held.samples, held.rateHz);
    ASSERT_GT(steady, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskRecording r = Record(scratch, SlidingModule(c.effect), 7, 1.0, 255, c.flag);
        const double ratio = Energy(r.samples, r.rateHz) / steady;
        if (c.fades)
            EXPECT_LT(ratio, 0.2);
        else
            EXPECT_NEAR(ratio, 1.0, 0.1);
    }
}

}  // namespace
