// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/frame_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/render/vga_renderer.h"

namespace platform {

PictureSize ScaledPictureSize(Aspect aspect, int scale) {
    const int lines = aspect == Aspect::Square ? FrameHeight : FrameHeight * 27 / 20;  // 540
    return {FrameWidth * scale, lines * scale};
}

int FittingScale(Aspect aspect, int width, int height) {
    int scale = 1;
    while (scale < 16) {
        const PictureSize next = ScaledPictureSize(aspect, scale + 1);
        if (next.width > width || next.height > height) break;
        ++scale;
    }
    return scale;
}

void ScaleFrame(const uint8_t* rgb, Aspect aspect, int scale, uint32_t* out, int pitchPixels) {
    const PictureSize size = ScaledPictureSize(aspect, scale);
    int previous = -1;
    for (int y = 0; y < size.height; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * pitchPixels;
        const int line = SourceLine(y, size.height);
        if (line == previous) {
            std::memcpy(row, row - pitchPixels, static_cast<size_t>(size.width) * 4);
            continue;
        }
        previous = line;
        const uint8_t* src = rgb + static_cast<size_t>(line) * FrameWidth * 3;
        for (int x = 0; x < FrameWidth; ++x, src += 3) {
            const uint32_t pixel = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
            std::fill_n(row + x * scale, scale, pixel);
        }
    }
}

}  // namespace platform
