// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/snapshot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/cp437.h"

namespace platform {

std::string PageAsText(const Pc& pc) {
    const TextPage& page = VisiblePage(pc);
    std::string text;
    text.reserve(Rows * (Columns * 3 + 1));
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Columns; ++col) text += Cp437ToUtf8[page[(row * Columns + col) * 2]];
        text += '\n';
    }
    return text;
}

uint64_t ScreenHash(const Pc& pc, std::span<const uint8_t> more) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const TextPage& page = VisiblePage(pc);
    mix(page.data(), page.size());
    mix(pc.dac.data(), pc.dac.size());
    mix(pc.font.data(), pc.font.size() * sizeof(GlyphBitmap));
    const uint8_t state[] = {pc.videoMode, pc.cursor.startLine, pc.cursor.endLine, pc.cursor.column,
                             pc.cursor.row};
    mix(state, sizeof state);
    mix(more.data(), more.size());
    return h;
}

bool WriteTextSnapshot(const Pc& pc, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << PageAsText(pc);
    return static_cast<bool>(out);
}

void SnapshotSeries::Take(const Pc& pc) {
    if (dir_.empty()) return;
    if (count_ == 0) {
        std::error_code ignored;
        std::filesystem::create_directories(dir_, ignored);
    }
    ++count_;
    char name[16];
    std::snprintf(name, sizeof name, "/%04d", count_);
    const std::string base = dir_ + name;
    if (!WriteTextSnapshot(pc, base + ".txt")) {
        std::fprintf(stderr, "vaskapp: cannot write snapshot %s.txt\n", base.c_str());
    }
    if (picture_) picture_(pc, base + ".png");
}

}  // namespace platform
