// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The VGA's picture of the machine as a PNG file (a PictureWriter for snapshots and frame images).
#include <string>

#include "platform/pc.h"

namespace platform {

bool WritePngSnapshot(const Pc& pc, const std::string& path);  // the VGA frame at pc's time

}  // namespace platform
