// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/images.h"

#include <cstring>

#include "appgen/screen/colour_text.h"

namespace appgen {

void DrawScreenImage(uint8_t column, uint8_t row, const ScreenImage& image) {
    const int width = image.Width(), height = image.Height();
    const uint8_t* cells = image.Cells();
    uint8_t* screen = ScreenMemory();
    for (int r = 0; r < height; ++r) {
        if (row + r > 25) break;  // below the page: clipped
        for (int c = 0; c < width; ++c) {
            if (column + c > 80) continue;
            std::memcpy(
                screen + ScreenOffset(static_cast<uint16_t>(column + c), static_cast<uint16_t>(row + r)),
                cells + (r * width + c) * 2, 2);
        }
    }
}

}  // namespace appgen
