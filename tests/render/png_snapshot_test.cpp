// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/png_file.h"
#include "platform/render/png_snapshot.h"
#include "platform/render/vga_renderer.h"
#include "tests/support/machine_fixture.h"

namespace {

// Fixture that installs WritePngSnapshot as picture_ before any test body runs, so a machine
// booted through Boot writes its pictures as PNG files.
class PngSnapshotTest : public vasktest::MachineTest {
  protected:
    PngSnapshotTest() { picture_ = platform::WritePngSnapshot; }
};

// Fills all 2000 cells of the 80 by 25 colour page with varied codes and attributes, changes one
// DAC component and sets frame 20, then requires the decoded PNG to be 720 by 400 and byte for
// byte what RenderFrame draws for the same state.
TEST_F(PngSnapshotTest, RoundTripGivesTheRenderedFrame) {
    for (int i = 0; i < 2000; ++i) {
        pc().colourText[i * 2] = static_cast<uint8_t>(i * 7);
        pc().colourText[i * 2 + 1] = static_cast<uint8_t>(i * 13);
    }
    pc().dac[3] = 17;
    pc().frame = 20;
    const std::string path = vasktest::MakeTempDir("png") + "/frame.png";
    ASSERT_TRUE(platform::WritePngSnapshot(pc(), path));

    std::vector<uint8_t> expected(platform::FrameBytes);
    platform::RenderFrame(pc(),
                          std::span<uint8_t, platform::FrameBytes>(expected.data(), platform::FrameBytes));
    platform::RgbImage image;
    ASSERT_TRUE(platform::ReadRgbPng(path, image));
    EXPECT_EQ(image.width, 720);
    EXPECT_EQ(image.height, 400);
    EXPECT_TRUE(image.pixels == expected);
}

TEST_F(PngSnapshotTest, UnwritableOrMissingPathsFail) {
    EXPECT_FALSE(platform::WritePngSnapshot(pc(), "/nonexistent-dir/x.png"));
    platform::RgbImage image;
    EXPECT_FALSE(platform::ReadRgbPng("/nonexistent-dir/x.png", image));
}

// Boots with the key script "ab" and reads both keys; each read is expected to leave a numbered
// snapshot, here 0001 and 0002, each with a PNG that decodes and a text file beside it.
TEST_F(PngSnapshotTest, SnapshotSeriesWritesTextAndPngSideBySide) {
    const std::string dir = vasktest::MakeTempDir("series");
    Boot("ab", dir);
    platform::DosReadKey();
    platform::DosReadKey();
    platform::RgbImage image;
    EXPECT_TRUE(platform::ReadRgbPng(dir + "/0001.png", image));
    EXPECT_TRUE(platform::ReadRgbPng(dir + "/0002.png", image));
    EXPECT_FALSE(vasktest::ReadFile(dir + "/0002.txt").empty());
}

}  // namespace
