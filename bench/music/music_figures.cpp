// SPDX-License-Identifier: GPL-2.0-or-later
// Music figures: each module rendered for a minute the way the launcher plays it (libopenmpt at the
// loop mix rate, no interpolation, then the Sound Blaster's character at the output rate) and by
// libxmp at the same mix rate without interpolation; CPU per second of music of each, and how alike
// their loudness envelopes are.
#include <libopenmpt/libopenmpt.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/device_sound.h"
#include "tests/launcher/music_signal.h"

namespace {

constexpr int MixRateHz = 10000;     // the launcher's loop mix rate
constexpr int OutputRateHz = 48000;  // what the audio output usually asks for
constexpr int SoundBlaster = 7;
constexpr double Seconds = 60.0;
constexpr int Runs = 3;  // the fastest of these counts, as the machine is shared

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libopenmpt set up as the player sets it up.
openmpt_module* PlayerModule(const std::vector<uint8_t>& module) {
    openmpt_module* m = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!m) return nullptr;
    openmpt_module_set_repeat_count(m, -1);
    openmpt_module_ctl_set_text(m, "render.resampler.emulate_amiga", "0");
    openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    return m;
}

// The mixer's share of the launcher's render: libopenmpt alone at the mix rate.
std::vector<float> MixerRender(const std::vector<uint8_t>& module) {
    openmpt_module* m = PlayerModule(module);
    if (!m) return {};
    std::vector<float> out(static_cast<size_t>(Seconds * MixRateHz));
    for (size_t done = 0; done < out.size();)
        done += openmpt_module_read_float_mono(m, MixRateHz, std::min<size_t>(512, out.size() - done),
                                               out.data() + done);
    openmpt_module_destroy(m);
    return out;
}

// The launcher's render: libopenmpt through the device's character.
std::vector<float> DeviceRender(const std::vector<uint8_t>& module, int device) {
    openmpt_module* m = PlayerModule(module);
    if (!m) return {};
    launcher::DeviceSound sound;
    sound.Start(m, device, MixRateHz, OutputRateHz);
    std::vector<int16_t> block(OutputRateHz);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(Seconds * OutputRateHz));
    for (int second = 0; second < Seconds; ++second) {
        sound.Render(block.data(), OutputRateHz);
        for (int16_t s : block) out.push_back(s / 32768.0f);
    }
    openmpt_module_destroy(m);
    return out;
}

// The fastest of a few runs, in CPU seconds per second of music; keeps the last run's samples.
template <typename Render>
double CpuPerSecond(Render render, std::vector<float>& samples) {
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        const double start = ThreadCpuSeconds();
        samples = render();
        best = std::min(best, ThreadCpuSeconds() - start);
    }
    return best / Seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "Music, %g s per module. ours: libopenmpt at %d Hz without interpolation, then the Sound\n"
        "Blaster's character at %d Hz (mixer: libopenmpt alone); libxmp: at %d Hz, nearest sample, mono.\n"
        "CPU in microseconds per second of music, the fastest of %d runs. Correlation of the 100 ms\n"
        "loudness envelopes: ours against libxmp, and plain libopenmpt against libxmp.\n",
        Seconds, MixRateHz, OutputRateHz, MixRateHz, Runs);
    std::printf("%-34s %10s %12s %12s %10s %10s %13s\n", "module", "ours us/s", "mixer", "libxmp us/s",
                "ours/xmp", "corr ours", "corr openmpt");
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        const std::vector<uint8_t> module = ReadFile(argv[i]);
        if (module.empty()) {
            std::printf("%-34s missing\n", name.c_str());
            ++failures;
            continue;
        }
        std::vector<float> ours, xmp, mixer;
        const double mixerCpu = CpuPerSecond([&] { return MixerRender(module); }, mixer);
        const double oursCpu = CpuPerSecond([&] { return DeviceRender(module, SoundBlaster); }, ours);
        const double xmpCpu = CpuPerSecond(
            [&] { return launchertest::XmpRender(module, MixRateHz, Seconds, XMP_INTERP_NEAREST); }, xmp);
        if (ours.empty() || xmp.empty()) {
            std::printf("%-34s unreadable\n", name.c_str());
            ++failures;
            continue;
        }
        const auto xmpEnvelope = launchertest::Envelope(xmp, MixRateHz / 10);
        const double oursCorrelation =
            launchertest::Correlation(launchertest::Envelope(ours, OutputRateHz / 10), xmpEnvelope);
        const double plainCorrelation = launchertest::Correlation(
            launchertest::Envelope(launchertest::ReferenceRender(module, MixRateHz, Seconds), MixRateHz / 10),
            xmpEnvelope);
        std::printf("%-34s %10.0f %12.0f %12.0f %9.2fx %10.3f %13.3f\n", name.c_str(), oursCpu * 1e6,
                    mixerCpu * 1e6, xmpCpu * 1e6, oursCpu / xmpCpu, oursCorrelation, plainCorrelation);
    }
    return failures == 0 ? 0 : 1;
}
