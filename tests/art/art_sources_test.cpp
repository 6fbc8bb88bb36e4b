// SPDX-License-Identifier: GPL-2.0-or-later
// The art sources in appgen/data/: their SAUCE records, and that the images linked into the program
// are exactly what the sources compile to.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/art/art_files.h"
#include "tools/artc/ansi_art.h"

namespace {

using arttest::ImageSources;

TEST(ArtSources, SauceRecordsDescribeEditableAnsiPictures) {
    for (const arttest::ImageSource& src : ImageSources) {
        SCOPED_TRACE(src.file);
        const artc::Picture p = artc::CompileAnsiArtFile(arttest::ArtPath(src.file));
        const artc::Sauce& s = p.sauce;
        EXPECT_FALSE(s.title.empty());
        EXPECT_FALSE(s.author.empty());
        EXPECT_EQ(s.group, "vask");
        ASSERT_EQ(s.date.size(), 8u);
        EXPECT_EQ(s.dataType, 1);
        EXPECT_EQ(s.fileType, 1);
        EXPECT_EQ(s.tInfo1, 80);
        EXPECT_EQ(s.tInfo2, src.height);
        EXPECT_EQ(s.tFlags & formats::SauceLetterSpacingMask, formats::SauceLetterSpacing9);
        EXPECT_EQ(s.tInfoS, "IBM VGA");
        // FileSize counts the picture's bytes, without the end-of-file mark and the record.
        EXPECT_EQ(s.fileSize + 1, s.recordOffset);
    }
}

TEST(ArtSources, LinkedImagesAreTheCompiledSources) {
    for (const arttest::ImageSource& src : ImageSources) {
        SCOPED_TRACE(src.file);
        const artc::Picture p = artc::CompileAnsiArtFile(arttest::ArtPath(src.file), src.height);
        ASSERT_EQ(src.image->Width(), 80);
        ASSERT_EQ(src.image->Height(), src.height);
        for (int i = 0; i < 80 * src.height; ++i) {
            const uint8_t* cell = src.image->Cells() + 2 * i;
            ASSERT_EQ(cell[0], p.cells[i].character) << "cell " << i;
            ASSERT_EQ(cell[1], p.cells[i].attribute) << "cell " << i;
        }
    }
}

}  // namespace
