// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/snapshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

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
    std::FILE* out = std::fopen(path.c_str(), "wbe");
    if (!out) return false;
    const std::string text = PageAsText(pc);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

bool MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    struct stat made;
    return (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) && stat(path.c_str(), &made) == 0 &&
           S_ISDIR(made.st_mode);
}

void SnapshotSeries::Take(const Pc& pc) {
    if (dir_.empty()) return;
    if (count_ == 0) {
        MakeDirectories(dir_);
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
