// SPDX-License-Identifier: GPL-2.0-or-later
// The headless display's frame images (VASK_FRAMES), from which the intro animation is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/render/png_file.h"
#include "platform/render/png_snapshot.h"
#include "platform/render/vga_renderer.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

class FramesTest : public vasktest::MachineTest {
  protected:
    FramesTest() { picture_ = platform::WritePngSnapshot; }
    // A machine without a key script whose frame images go to framesDir (none when empty).
    void Boot(const std::string& framesDir) { MachineTest::Boot("", "", framesDir); }
};

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each wait writes the picture as the program left it, named by the frame from which it shows: a
// picture drawn after a retrace in that frame, after a delay from the next frame on.
TEST_F(FramesTest, EveryWaitWritesThePictureNamedByTheFrameItShowsFrom) {
    const std::string dir = vasktest::MakeTempDir("frames") + "/new";
    Boot(dir);
    platform::Pc& pc = platform::ThePc();
    const auto render = [&] {
        std::vector<uint8_t> rgb(platform::FrameBytes);
        platform::RenderFrame(pc, std::span<uint8_t, platform::FrameBytes>(rgb.data(), platform::FrameBytes));
        return rgb;
    };
    pc.colourText[0] = 'A';
    const std::vector<uint8_t> first = render();
    platform::WaitVerticalRetrace();
    pc.colourText[0] = 'B';
    pc.dac[7 * 3] = 63;
    const std::vector<uint8_t> second = render();
    platform::WaitVerticalRetrace();
    platform::DelayMilliseconds(100);  // from 2 frames to 2 frames + 100 ms, within frame 9
    pc.colourText[1] = 0x1E;
    const std::vector<uint8_t> last = render();
    platform::WaitVerticalRetrace();

    EXPECT_EQ(Names(dir), (std::vector<std::string>{"000000.png", "000001.png", "000002.png", "000010.png"}));
    const std::pair<const char*, const std::vector<uint8_t>*> expected[] = {
        {"000000.png", &first}, {"000001.png", &second}, {"000002.png", &second}, {"000010.png", &last}};
    for (const auto& [name, pixels] : expected) {
        platform::RgbImage image;
        ASSERT_TRUE(platform::ReadRgbPng(dir + "/" + name, image)) << name;
        EXPECT_TRUE(image.pixels == *pixels) << name;
    }
}

TEST_F(FramesTest, WithoutAFolderOrWithAnUnwritableOneTheProgramRunsOn) {
    const std::string dir = vasktest::MakeTempDir("none");
    Boot("");
    platform::WaitVerticalRetrace();
    EXPECT_TRUE(Names(dir).empty());

    Boot("/proc/no-such-folder");
    testing::internal::CaptureStderr();
    platform::WaitVerticalRetrace();
    platform::WaitVerticalRetrace();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform::ThePc().frame, 2u);
    EXPECT_NE(errors.find("cannot write frame images"), std::string::npos);
    EXPECT_EQ(errors.find("cannot write frame images"), errors.rfind("cannot write frame images"));  // once
}

}  // namespace
