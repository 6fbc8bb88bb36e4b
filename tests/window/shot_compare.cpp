// SPDX-License-Identifier: GPL-2.0-or-later
// Compares a screenshot of the window with a headless PNG snapshot scaled the way the window scales
// it. Exit status 0: the same picture; 1: different; 2: a file could not be read.
//   shot_compare <snapshot.png> <screenshot.png> <square|4:3> <scale> [--recolour]
// The screenshot may be larger than the picture (a window bigger than it): the picture sits centred.
// With --recolour the pictures need only agree up to a one-to-one change of colours, for screens
// whose colour table moves on its own (the menu's highlight cycle).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/render/png_file.h"
#include "platform/render/vga_renderer.h"
#include "platform/window/frame_scaler.h"

namespace {

uint32_t PixelAt(const platform::RgbImage& image, int x, int y) {
    const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "--recolour") != 0)) {
        std::fprintf(stderr,
                     "usage: shot_compare snapshot.png screenshot.png square|4:3 scale [--recolour]\n");
        return 2;
    }
    const platform::Aspect aspect =
        std::strcmp(argv[3], "square") == 0 ? platform::Aspect::Square : platform::Aspect::FourThree;
    const int scale = std::atoi(argv[4]);
    const bool recolour = argc == 6;
    platform::RgbImage snapshot, shot;
    if (!platform::ReadRgbPng(argv[1], snapshot) || snapshot.width != platform::FrameWidth ||
        snapshot.height != platform::FrameHeight) {
        std::fprintf(stderr, "shot_compare: %s is not a 720x400 PNG\n", argv[1]);
        return 2;
    }
    if (!platform::ReadRgbPng(argv[2], shot)) {
        std::fprintf(stderr, "shot_compare: cannot read %s\n", argv[2]);
        return 2;
    }
    const platform::PictureSize size = platform::ScaledPictureSize(aspect, scale);
    if (shot.width < size.width || shot.height < size.height) {
        std::printf("screenshot %dx%d is smaller than the picture %dx%d\n", shot.width, shot.height,
                    size.width, size.height);
        return 1;
    }
    std::vector<uint32_t> expected(static_cast<size_t>(size.width) * size.height);
    platform::ScaleFrame(snapshot.pixels.data(), aspect, scale, expected.data(), size.width);

    const int left = (shot.width - size.width) / 2, top = (shot.height - size.height) / 2;
    std::map<uint32_t, uint32_t> forward, backward;
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const uint32_t want = expected[static_cast<size_t>(y) * size.width + x];
            const uint32_t got = PixelAt(shot, left + x, top + y);
            bool same = want == got;
            if (recolour) {
                const auto [f, newF] = forward.try_emplace(want, got);
                const auto [b, newB] = backward.try_emplace(got, want);
                same = f->second == got && b->second == want;
            }
            if (!same && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differing == 0) return 0;
    std::printf("%ld pixels differ, the first at %d,%d of the picture\n", differing, firstX, firstY);
    return 1;
}
