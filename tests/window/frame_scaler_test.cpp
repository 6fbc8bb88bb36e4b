// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/vga_renderer.h"
#include "platform/window/frame_scaler.h"

namespace {

using platform::Aspect;

TEST(FrameScalerTest, PictureSizesKeepTheShapeOfTheChosenAspect) {
    struct Case {
        Aspect aspect;
        int scale, width, height;
    };
    const Case cases[] = {
        {Aspect::Square, 1, 720, 400},
        {Aspect::Square, 3, 2160, 1200},
        {Aspect::FourThree, 1, 720, 540},
        {Aspect::FourThree, 2, 1440, 1080},
    };
    for (const Case& c : cases) {
        const platform::PictureSize size = platform::ScaledPictureSize(c.aspect, c.scale);
        EXPECT_EQ(size.width, c.width) << c.scale;
        EXPECT_EQ(size.height, c.height) << c.scale;
        if (c.aspect == Aspect::FourThree) {
            EXPECT_EQ(size.width * 3, size.height * 4);
        }
    }
}

TEST(FrameScalerTest, FittingScaleIsTheLargestThatFitsAndAtLeastOne) {
    struct Case {
        Aspect aspect;
        int width, height, scale;
    };
    const Case cases[] = {
        {Aspect::Square, 1920, 1080, 2},    {Aspect::Square, 2160, 1200, 3},
        {Aspect::Square, 2159, 1200, 2},    {Aspect::FourThree, 1920, 1080, 2},
        {Aspect::FourThree, 1920, 1079, 1}, {Aspect::FourThree, 640, 480, 1},
        {Aspect::Square, 3840, 2160, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FittingScale(c.aspect, c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

// Every output pixel shows the frame dot under it; every frame line shows on a whole number of
// output lines (1-2 per scale step with 4:3, exactly scale with square pixels), in order.
TEST(FrameScalerTest, ScaledFrameShowsEveryDotAsAWholeBlock) {
    std::vector<uint8_t> rgb(platform::FrameBytes);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    for (const Aspect aspect : {Aspect::Square, Aspect::FourThree}) {
        for (const int scale : {1, 2}) {
            const platform::PictureSize size = platform::ScaledPictureSize(aspect, scale);
            const int pitch = size.width + 5;  // a texture row may be longer than the picture
            std::vector<uint32_t> out(static_cast<size_t>(pitch) * size.height, 0xDEADBEEF);
            platform::ScaleFrame(rgb.data(), aspect, scale, out.data(), pitch);
            std::vector<int> linesPerSource(platform::FrameHeight, 0);
            int previous = 0;
            for (int y = 0; y < size.height; ++y) {
                const int line = platform::SourceLine(y, size.height);
                ASSERT_GE(line, previous);
                ASSERT_LE(line, previous + 1);
                previous = line;
                ++linesPerSource[line];
                for (int x = 0; x < size.width; ++x) {
                    const uint8_t* dot =
                        &rgb[(static_cast<size_t>(line) * platform::FrameWidth + x / scale) * 3];
                    const uint32_t want = (uint32_t{dot[0]} << 16) | (uint32_t{dot[1]} << 8) | dot[2];
                    ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x], want) << x << "," << y;
                }
                EXPECT_EQ(out[static_cast<size_t>(y) * pitch + size.width], 0xDEADBEEF)
                    << "wrote past the row";
            }
            for (const int n : linesPerSource) {
                if (aspect == Aspect::Square) {
                    EXPECT_EQ(n, scale);
                } else {
                    EXPECT_GE(n, scale);
                    EXPECT_LE(n, 2 * scale);
                }
            }
        }
    }
}

}  // namespace
