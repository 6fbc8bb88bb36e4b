// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The headless display: virtual time, no host input, no output but snapshots and frame images.
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/snapshot.h"

namespace platform {

struct HeadlessOptions {
    std::string snapshotDir;          // empty: no snapshots
    std::string framesDir{};          // empty: no frame images; else NNNNNN.png, N the frame it shows from
    PictureWriter picture = nullptr;  // draws the .png snapshots and the frame images; none without
};
std::unique_ptr<Display> MakeHeadlessDisplay(HeadlessOptions options);

}  // namespace platform
