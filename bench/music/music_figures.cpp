// SPDX-License-Identifier: GPL-2.0-or-later
// Music figures: each module played for a minute the way the launcher plays it (libopenmpt at the
// loop mix rate, no interpolation, then the Sound Blaster's character at the output rate) and by
// libxmp at the same mix rate without interpolation, side by side: loading each once, then CPU per
// second of music of the mixer alone, the character alone (fed the mixer's samples from memory), the
// two together and libxmp; and how alike their loudness envelopes are. The character is compiled
// with the launcher's own flags.
#include <libopenmpt/libopenmpt.h>
#include <time.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/device_sound.h"
#include "launcher/libraries.h"
#include "tests/launcher/music_signal.h"

namespace {

constexpr int MixRateHz = 10000;     // the launcher's loop mix rate
constexpr int OutputRateHz = 48000;  // what the audio output usually asks for
constexpr int Block = 1024;          // what the launcher's audio output asks for at a time
constexpr int SoundBlaster = 7;
constexpr int Seconds = 60;
constexpr int Runs = 21;  // each measure's median, the measures taken in turn within a run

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
    launcher::MixLikeDos(*launcher::Openmpt(), m);
    return m;
}

// CPU seconds of one measure: loading (0 where there is none) and the render, per second of music.
struct Cost {
    double loadS = 0;
    double renderS = 0;
};

// The mixer's share of the launcher's render: libopenmpt alone at the mix rate, in the blocks the
// character asks for.
Cost Mixer(const std::vector<uint8_t>& module, std::vector<float>& samples) {
    const double start = ThreadCpuSeconds();
    openmpt_module* m = PlayerModule(module);
    const double loaded = ThreadCpuSeconds();
    samples.assign(static_cast<size_t>(Seconds) * MixRateHz, 0);
    for (size_t done = 0; m && done < samples.size();)
        done += openmpt_module_read_float_mono(m, MixRateHz, std::min<size_t>(512, samples.size() - done),
                                               samples.data() + done);
    const double end = ThreadCpuSeconds();
    if (m) openmpt_module_destroy(m);
    return {loaded - start, (end - loaded) / Seconds};
}

struct Memory {
    const std::vector<float>* samples;
    size_t next;
};

size_t ReadMemory(void* source, int, float* samples, size_t count) {
    Memory& m = *static_cast<Memory*>(source);
    const size_t n = std::min(count, m.samples->size() - m.next);
    std::memcpy(samples, m.samples->data() + m.next, n * sizeof(float));
    m.next += n;
    return n;
}

// The character alone, fed the mixer's samples.
Cost Character(const std::vector<float>& mixed, std::vector<int16_t>& out) {
    static launcher::DeviceSound sound;
    Memory memory{&mixed, 0};
    out.assign(static_cast<size_t>(Seconds) * OutputRateHz, 0);
    const double start = ThreadCpuSeconds();
    sound.Start(launcher::SourceRead{ReadMemory}, &memory, SoundBlaster, MixRateHz, OutputRateHz);
    for (size_t done = 0; done < out.size(); done += Block)
        sound.Render(out.data() + done, static_cast<int>(std::min<size_t>(Block, out.size() - done)));
    return {0, (ThreadCpuSeconds() - start) / Seconds};
}

// The launcher's render: libopenmpt through the character, as the audio output asks for it.
Cost Player(const std::vector<uint8_t>& module, std::vector<int16_t>& out) {
    static launcher::DeviceSound sound;
    out.assign(static_cast<size_t>(Seconds) * OutputRateHz, 0);
    const double start = ThreadCpuSeconds();
    openmpt_module* m = PlayerModule(module);
    const double loaded = ThreadCpuSeconds();
    if (!m) return {};
    sound.Start(m, SoundBlaster, MixRateHz, OutputRateHz);
    for (size_t done = 0; done < out.size(); done += Block)
        sound.Render(out.data() + done, static_cast<int>(std::min<size_t>(Block, out.size() - done)));
    const double end = ThreadCpuSeconds();
    openmpt_module_destroy(m);
    return {loaded - start, (end - loaded) / Seconds};
}

// libxmp at the mix rate, nearest sample, mono.
Cost Xmp(const std::vector<uint8_t>& module, std::vector<int16_t>& out) {
    out.assign(static_cast<size_t>(Seconds) * MixRateHz, 0);
    const double start = ThreadCpuSeconds();
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())) != 0) {
        xmp_free_context(context);
        out.clear();
        return {};
    }
    xmp_start_player(context, MixRateHz, XMP_FORMAT_MONO);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    const double loaded = ThreadCpuSeconds();
    for (size_t done = 0; done < out.size(); done += 1000)
        if (xmp_play_buffer(context, out.data() + done, 2000, 0) != 0) break;
    const double end = ThreadCpuSeconds();
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return {loaded - start, (end - loaded) / Seconds};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<float> ToFloat(const std::vector<int16_t>& samples) {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = samples[i] / 32768.0f;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "Music, %d s per module, as the launcher plays it: libopenmpt (the mixer) at %d Hz without\n"
        "interpolation or volume ramps, then the Sound Blaster's character at %d Hz in blocks of %d;\n"
        "libxmp at %d Hz, nearest sample, mono. Loading once in ms; the rest CPU in microseconds per\n"
        "second of music. Medians of %d runs, the measures taken in turn; mixer/xmp and ours/xmp per run,\n"
        "then ours/xmp with the loading spread over the minute. Correlation of the 100 ms loudness\n"
        "envelopes: ours against libxmp, and plain libopenmpt against libxmp.\n",
        Seconds, MixRateHz, OutputRateHz, Block, MixRateHz, Runs);
    std::printf("%-34s %8s %8s %7s %9s %6s %7s %9s %8s %9s %9s %8s\n", "module", "load ms", "xmp ms", "mixer",
                "character", "ours", "libxmp", "mixer/xmp", "ours/xmp", "with load", "corr ours", "corr mpt");
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        const std::vector<uint8_t> module = ReadFile(argv[i]);
        std::vector<double> load, xmpLoad, mixer, character, ours, xmp, mixerRatio, ratio, minuteRatio;
        std::vector<float> mixed;
        std::vector<int16_t> played, alone, xmpPlayed;
        for (int run = 0; run < Runs && !module.empty(); ++run) {
            const Cost m = Mixer(module, mixed);
            const Cost c = Character(mixed, alone);
            const Cost p = Player(module, played);
            const Cost x = Xmp(module, xmpPlayed);
            load.push_back(p.loadS);
            xmpLoad.push_back(x.loadS);
            mixer.push_back(m.renderS);
            character.push_back(c.renderS);
            ours.push_back(p.renderS);
            xmp.push_back(x.renderS);
            mixerRatio.push_back(m.renderS / x.renderS);
            ratio.push_back(p.renderS / x.renderS);
            minuteRatio.push_back((p.renderS + p.loadS / Seconds) / (x.renderS + x.loadS / Seconds));
        }
        if (module.empty() || xmpPlayed.empty() || played.empty()) {
            std::printf("%-34s %s\n", name.c_str(), module.empty() ? "missing" : "unreadable");
            ++failures;
            continue;
        }
        const auto xmpEnvelope = launchertest::Envelope(ToFloat(xmpPlayed), MixRateHz / 10);
        const double oursCorrelation = launchertest::Correlation(
            launchertest::Envelope(ToFloat(played), OutputRateHz / 10), xmpEnvelope);
        const double plainCorrelation = launchertest::Correlation(
            launchertest::Envelope(launchertest::ReferenceRender(module, MixRateHz, Seconds), MixRateHz / 10),
            xmpEnvelope);
        std::printf("%-34s %8.2f %8.2f %7.0f %9.0f %6.0f %7.0f %8.2fx %7.2fx %8.2fx %9.3f %8.3f\n",
                    name.c_str(), Median(load) * 1e3, Median(xmpLoad) * 1e3, Median(mixer) * 1e6,
                    Median(character) * 1e6, Median(ours) * 1e6, Median(xmp) * 1e6, Median(mixerRatio),
                    Median(ratio), Median(minuteRatio), oursCorrelation, plainCorrelation);
    }
    return failures == 0 ? 0 : 1;
}
