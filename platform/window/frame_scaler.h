// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's picture of a 720x400 frame: every dot k pixels wide; with square pixels k lines tall
// (720k x 400k), with the 4:3 shape of the VGA monitor 540k lines for the 400 (720k x 540k), each
// output line showing frame line floor(y x 400 / height), so every dot stays a sharp block of whole
// pixels (k or 2k lines, in an even pattern).
#include <cstdint>

namespace platform {

enum class Aspect { Square, FourThree };

struct PictureSize {
    int width = 0;
    int height = 0;
};

PictureSize ScaledPictureSize(Aspect aspect, int scale);
// The largest whole scale (at least 1) whose picture fits into width x height.
int FittingScale(Aspect aspect, int width, int height);
// The frame line (0-399) on line y of a picture of the given height.
constexpr int SourceLine(int y, int height) {
    return static_cast<int>(int64_t{y} * 400 / height);
}

// Expands an RGB frame of 720x400 into 32-bit pixels 0x00RRGGBB of the scaled picture.
void ScaleFrame(const uint8_t* rgb, Aspect aspect, int scale, uint32_t* out, int pitchPixels);

}  // namespace platform
