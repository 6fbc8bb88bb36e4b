// SPDX-License-Identifier: GPL-2.0-or-later
// ansilove as an independent reader of the art: its rendering of each .ans source must match, pixel
// for pixel, its rendering of the cells linked into the program written out as a raw .bin screen.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/art/art_files.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Pixels ReadPng(const std::string& path) {
    Pixels p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}

// Same font, 9-pixel cells and iCE colours for both, so that bit 7 means the same on both sides.
int Ansilove(const std::string& input, const std::string& output, const std::string& extra) {
    const std::string command =
        "ansilove -q -f 80x25 -b 9 -i " + extra + " -o " + output + " " + input + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(Ansilove, RendersEachSourceLikeTheCompiledCells) {
    ASSERT_EQ(std::system("command -v ansilove >/dev/null 2>&1"), 0) << "ansilove is not installed";
    const std::string dir = vasktest::MakeTempDir("ansilove");
    for (const arttest::ImageSource& src : arttest::ImageSources) {
        SCOPED_TRACE(src.file);
        const std::string base = dir + "/" + src.name;
        const appgen::ScreenImage& image = *src.image;
        std::ofstream(base + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.Cells()), image.Width() * image.Height() * 2);
        ASSERT_EQ(Ansilove(arttest::ArtPath(src.file), base + ".ans.png", "-t ans"), 0);
        ASSERT_EQ(Ansilove(base + ".bin", base + ".bin.png", "-t bin -c 80"), 0);
        const Pixels fromAnsi = ReadPng(base + ".ans.png"), fromCells = ReadPng(base + ".bin.png");
        ASSERT_EQ(fromCells.width, 80 * 9);
        ASSERT_EQ(fromCells.height, image.Height() * 16);
        ASSERT_EQ(fromAnsi.width, fromCells.width);
        ASSERT_EQ(fromAnsi.height, fromCells.height);
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < fromAnsi.rgba.size(); ++i)
            if (fromAnsi.rgba[i] != fromCells.rgba[i] && differing++ == 0) first = i / 4;
        EXPECT_EQ(differing, 0u) << "first at pixel (" << first % fromAnsi.width << ","
                                 << first / fromAnsi.width << ")";
    }
}

}  // namespace
