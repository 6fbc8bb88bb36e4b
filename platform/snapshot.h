// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Snapshots of the emulated screen: the page as UTF-8 text (code page 437 mapped), and as the VGA
// shows it (PNG, through the renderer).
#include <string>

#include "platform/pc.h"

namespace platform {

std::string PageAsText(const Pc& pc);  // 25 lines of 80 characters, each ending in '\n'
bool WriteTextSnapshot(const Pc& pc, const std::string& path);
bool WritePngSnapshot(const Pc& pc, const std::string& path);  // the VGA frame at pc's time

// Numbered snapshots NNNN.txt (and NNNN.png) in a folder; does nothing when the folder is empty.
class SnapshotSeries {
  public:
    explicit SnapshotSeries(std::string dir) : dir_(std::move(dir)) {}
    void Take(const Pc& pc);
    int taken() const { return count_; }

  private:
    std::string dir_;
    int count_ = 0;
};

}  // namespace platform
