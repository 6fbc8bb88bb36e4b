// SPDX-License-Identifier: GPL-2.0-or-later
#include <vector>

#include "platform/render/png_file.h"
#include "platform/render/png_snapshot.h"
#include "platform/render/vga_renderer.h"

namespace platform {

bool WritePngSnapshot(const Pc& pc, const std::string& path) {
    std::vector<uint8_t> frame(FrameBytes);
    RenderFrame(pc, std::span<uint8_t, FrameBytes>(frame.data(), FrameBytes));
    return WriteRgbPng(path, frame.data(), FrameWidth, FrameHeight);
}

}  // namespace platform
