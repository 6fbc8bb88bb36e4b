// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-in for libFuzzer in the ordinary test build: feeds the target its seed files and a fixed
// series of mutated inputs, so every `make test` runs each fuzz target under the sanitizers.
// `make fuzz` builds the same targets against the real libFuzzer for open-ended runs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> ReadSeeds(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (seeds.empty()) seeds.emplace_back();
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    const auto seeds = ReadSeeds(argc, argv);
    std::mt19937 random(20261212);
    long runs = 0;
    for (const auto& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
    }
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> input = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
            switch (random() % 4) {
                case 0:
                    input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
                    break;
                case 1:
                    if (at < input.size()) input.erase(input.begin() + static_cast<long>(at));
                    break;
                case 2:
                    if (at < input.size()) input[at] = static_cast<uint8_t>(random());
                    break;
                default:
                    if (at < input.size()) input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                    break;
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%ld inputs, no fault\n", runs);
    return 0;
}
