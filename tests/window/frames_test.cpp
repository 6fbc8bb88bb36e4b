// The headless display's frame images (VASK_FRAMES), from which the intro animation is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/render/png_file.h"
#include "platform/render/vga_renderer.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

class FramesTest : public ::testing::Test {
  protected:
    void Boot(const std::string& framesDir) {
        platform::SetExitHandler(platform::ThrowProgramExit);
        platform::HeadlessOptions options;
        options.framesDir = framesDir;
        display_ = platform::MakeHeadlessDisplay(options);
        platform::StartMachine(*display_);
    }
    void TearDown() override {
        platform::ThePc().display = nullptr;
        platform::SetExitHandler(nullptr);
    }

    std::unique_ptr<platform::Display> display_;
};

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each retrace writes the picture shown from then on, named by its frame time: a delay between two
// retraces shows as a gap in the numbers.
TEST_F(FramesTest, EveryRetraceWritesThePictureNamedByItsFrameTime) {
    const std::string dir = vasktest::MakeTempDir("frames") + "/new";
    Boot(dir);
    platform::Pc& pc = platform::ThePc();
    pc.colourText[0] = 'A';
    platform::WaitVerticalRetrace();
    pc.colourText[0] = 'B';
    pc.dac[7 * 3] = 63;
    platform::WaitVerticalRetrace();
    platform::DelayMilliseconds(100);  // 2 frames + 100 ms: within frame 9, so the next retrace is 10
    pc.colourText[1] = 0x1E;
    platform::WaitVerticalRetrace();

    EXPECT_EQ(Names(dir), (std::vector<std::string>{"000001.png", "000002.png", "000010.png"}));
    std::vector<uint8_t> expected(platform::FrameBytes);
    platform::RenderFrame(pc,
                          std::span<uint8_t, platform::FrameBytes>(expected.data(), platform::FrameBytes));
    platform::RgbImage last, second;
    ASSERT_TRUE(platform::ReadRgbPng(dir + "/000010.png", last));
    EXPECT_TRUE(last.pixels == expected);
    ASSERT_TRUE(platform::ReadRgbPng(dir + "/000002.png", second));
    EXPECT_FALSE(second.pixels == expected);  // before the attribute changed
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
