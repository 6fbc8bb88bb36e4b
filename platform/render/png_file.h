// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// 8-bit RGB images as PNG files: written with zlib alone, read with libpng.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 3, top row first
};

bool WriteRgbPng(const std::string& path, const uint8_t* rgb, int width, int height);
// Any PNG, converted to 8-bit RGB; false when the file is missing or not a PNG.
bool ReadRgbPng(const std::string& path, RgbImage& image);

}  // namespace platform
