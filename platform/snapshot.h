// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Snapshots of the emulated screen: the page as UTF-8 text (code page 437 mapped), and, through a
// picture writer the program hands in (the renderer's PNG), as the VGA shows it.
#include <cstdint>
#include <span>
#include <string>

#include "platform/pc.h"

namespace platform {

std::string PageAsText(const Pc& pc);  // 25 lines of 80 characters, each ending in '\n'
// FNV-1a over all that the screen shows: the visible page, the palette, the font, the video mode and
// the cursor; then more, bytes of a display's own that change its picture (a scale).
uint64_t ScreenHash(const Pc& pc, std::span<const uint8_t> more = {});
bool WriteTextSnapshot(const Pc& pc, const std::string& path);
// mkdir -p for the snapshot and frame folders; false when the folder is not there afterwards. Not
// std::filesystem, which brings the C++ library's locales into the packaged child.
bool MakeDirectories(const std::string& path);
// Writes the picture of pc at its time to path; false when it cannot.
using PictureWriter = bool (*)(const Pc& pc, const std::string& path);

// Numbered snapshots NNNN.txt (and NNNN.png with a picture writer) in a folder; does nothing when
// the folder is empty.
class SnapshotSeries {
  public:
    explicit SnapshotSeries(std::string dir, PictureWriter picture = nullptr)
        : dir_(std::move(dir)), picture_(picture) {}
    void Take(const Pc& pc);
    int taken() const { return count_; }

  private:
    std::string dir_;
    PictureWriter picture_;
    int count_ = 0;
};

}  // namespace platform
