// SPDX-License-Identifier: GPL-2.0-or-later
// Launcher figures: time from start to the device menu, extraction of the payload, and the cost of
// rendering the music for each device, as a multiple of real time.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/device_sound.h"
#include "launcher/libraries.h"
#include "launcher/package.h"

namespace {

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<char>& Music() {
    static const std::vector<char> music =
        ReadFile(std::string(VASK_SOURCE_DIR) + "/launcher/music/vask.mod");
    return music;
}

// From exec to the last menu entry on standard output; the launcher is then stopped by SIGTERM
// at its menu, which it takes as the end of the run.
void BM_StartToMenu(benchmark::State& state) {
    const std::string program = std::string(VASK_BUILD_DIR) + "/vaskapp";
    char directory[] = "/tmp/vask-bench-XXXXXX";
    if (!mkdtemp(directory)) return state.SkipWithError("mkdtemp");
    for (auto _ : state) {
        int keys[2], screen[2];
        if (pipe(keys) != 0 || pipe(screen) != 0) return state.SkipWithError("pipe");
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(keys[0], 0);
            dup2(screen[1], 1);
            for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
            if (chdir(directory) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(keys[0]);
        close(screen[1]);
        std::string seen;
        char buffer[256];
        for (ssize_t n; seen.find("[4] - None ") == std::string::npos &&
                        (n = read(screen[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<size_t>(n));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        kill(pid, SIGTERM);
        close(keys[1]);
        waitpid(pid, nullptr, 0);
        close(screen[0]);
    }
    rmdir(directory);
}
BENCHMARK(BM_StartToMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

// The packaged program's own payload: its child and music written into a fresh run directory.
void BM_ExtractPayload(benchmark::State& state) {
    const std::string package = std::string(VASK_BUILD_DIR) + "/vaskapp";
    const auto saved = std::filesystem::current_path();
    char directory[] = "/tmp/vask-bench-XXXXXX";
    if (!mkdtemp(directory)) return state.SkipWithError("mkdtemp");
    std::filesystem::current_path(directory);
    for (auto _ : state) {
        launcher::RunDirectory run;
        launcher::PackageFiles files;
        formats::PayloadHeader header;
        if (launcher::OpenPackageFiles(package.c_str(), run, files) != launcher::PackageFailure::None ||
            launcher::ReadPayloadHeader(files, header) != launcher::PackageFailure::None ||
            launcher::ExtractPayload(files, header.childLength) != launcher::PackageFailure::None) {
            state.SkipWithError("extraction failed");
            break;
        }
        launcher::RemoveRunDirectory(run);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(package) -
                                                                      formats::PayloadOffset));
    std::filesystem::current_path(saved);
    rmdir(directory);
}
BENCHMARK(BM_ExtractPayload)->Unit(benchmark::kMillisecond);

// One second of output at 48 kHz per iteration; x_realtime is seconds of music per second of time.
void BM_RenderDevice(benchmark::State& state) {
    const int device = static_cast<int>(state.range(0));
    constexpr int OutputRateHz = 48000;
    openmpt_module* module = openmpt_module_create_from_memory2(
        Music().data(), Music().size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    openmpt_module_set_repeat_count(module, -1);
    launcher::MixLikeDos(*launcher::Openmpt(), module);
    static launcher::DeviceSound sound;
    sound.Start(module, device, 10000, OutputRateHz);
    std::vector<int16_t> out(OutputRateHz);
    for (auto _ : state) {
        sound.Render(out.data(), OutputRateHz);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    sound.Start(nullptr, 15, 0, 0);
    openmpt_module_destroy(module);
}
BENCHMARK(BM_RenderDevice)->ArgName("device")->Arg(7)->Arg(0)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
