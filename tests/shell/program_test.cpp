// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/program.h"

#include <filesystem>
#include <vector>

#include "appgen/interview/interview.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/images.h"
#include "platform/key_script.h"
#include "tests/shell/frame_recorder.h"
#include "tests/support/machine_fixture.h"

namespace {

using vasktest::FrameRecorder;
using vasktest::MachineTest;

class ProgramTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        appgen::ResetInterview();
    }
};

TEST_F(ProgramTest, TitleTakesMeltFadesAndTheBiosHoldAndLeavesKeysWaiting) {
    appgen::SaveBasePalette();
    FillPage('L', 0x07);
    platform::PushKey('k');
    std::vector<platform::TextPage> frames;
    const uint64_t before = pc().frame;
    FrameRecorder recorder([&](platform::Pc& pc) { frames.push_back(pc.colourText); });
    appgen::ShowTitle();

    EXPECT_EQ(pc().frame - before, 256u + 64u + 64u);
    EXPECT_EQ(recorder.delays, (std::vector<uint32_t>{655360}));
    ASSERT_EQ(frames.size(), 384u);
    EXPECT_EQ(frames[0][0], 'L');  // the start screen dissolves, it is not cleared first
    const uint8_t* title = appgen::TitleImage.Cells();
    for (int row = 7; row <= 17; ++row)
        EXPECT_EQ(frames[256][(row - 1) * 160], title[(row - 7) * appgen::TitleImage.Width() * 2]) << row;

    EXPECT_EQ(appgen::ReadKeyCode(), 'k');
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
    EXPECT_EQ(AttrAt(40, 12), 0);
    EXPECT_EQ(pc().dac, (std::array<uint8_t, 768>{}));
    EXPECT_EQ(pc().cursor.column, 0);
    EXPECT_EQ(pc().cursor.row, 0);
}

TEST_F(ProgramTest, RunEndsWithCreditsFoundColoursAndTheClosingKeyWaiting) {
    struct Case {
        const char* keys;
        const char* file;  // empty: no application file
    };
    const Case cases[] = {
        {"{Esc}y{Enter}", ""},
        {"bob{F10}{F10}{Up}{Enter}{Enter}", "bob.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        appgen::ResetInterview();
        const std::filesystem::path dir = vasktest::MakeTempDir(c.file[0] ? "file" : "none");
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        pc().dac[5 * 3] = 1;  // a colour of the launcher's, which the mode set would lose
        FrameRecorder recorder;
        const int status = appgen::RunApplicationGenerator().status;
        std::filesystem::current_path(home);

        EXPECT_EQ(status, 0);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path().filename());
        EXPECT_EQ(files, c.file[0] ? std::vector<std::string>{c.file} : std::vector<std::string>{});

        EXPECT_EQ(RowText(1).substr(0, 48), "VASK Productions Application Generator coded by:");
        EXPECT_EQ(RowText(2).substr(0, 33), "   marrowby %vask:ss:code:music% ");
        EXPECT_EQ(RowText(3).substr(0, 28), "            %Greywake:code% ");
        EXPECT_EQ(RowText(4).substr(0, 55), "Music made possible through corvane's TUNEWRAP program ");
        EXPECT_NE(RowText(5).find("1996"), std::string::npos);
        EXPECT_NE(RowText(5).find("marrowby"), std::string::npos);
        for (int row = 6; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
        EXPECT_EQ(pc().dac[5 * 3], 1);
        EXPECT_EQ(pc().cursor.column, 0);
        EXPECT_EQ(pc().cursor.row, 5);
        EXPECT_EQ(pc().cursor.startLine & 0x20, 0);
        EXPECT_FALSE(pc().loadedGlyphs.any());
        EXPECT_EQ(appgen::ReadKeyCode(), 13);  // the key that ended the closing wait

        // The closing fade-out with 35 ms per step, then the credits' fade-in with 25 ms.
        ASSERT_GE(recorder.delays.size(), 128u);
        const std::vector<uint32_t> tail(recorder.delays.end() - 128, recorder.delays.end());
        std::vector<uint32_t> expected(64, 35000);
        expected.insert(expected.end(), 64, 25000);
        EXPECT_EQ(tail, expected);
    }
}

TEST_F(ProgramTest, CreditColoursFollowThePipeCodes) {
    Boot("{Esc}y{Enter}");
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(vasktest::MakeTempDir("run"));
    appgen::RunApplicationGenerator();
    std::filesystem::current_path(home);
    struct Case {
        int column, row;
        uint8_t attribute;
    };
    const Case cases[] = {
        {1, 1, 0x0F},  {48, 1, 0x0F}, {4, 2, 0x0B},  {5, 2, 0x03},  {11, 2, 0x03}, {13, 2, 0x0B},
        {14, 2, 0x03}, {18, 2, 0x03}, {19, 2, 0x0B}, {21, 2, 0x03}, {22, 2, 0x0B}, {26, 2, 0x03},
        {27, 2, 0x0B}, {32, 2, 0x0B}, {13, 3, 0x0B}, {14, 3, 0x03}, {22, 3, 0x03}, {23, 3, 0x0B},
        {27, 3, 0x0B}, {1, 4, 0x0F},  {54, 4, 0x0F},
    };
    for (const Case& c : cases) EXPECT_EQ(AttrAt(c.column, c.row), c.attribute) << c.column << "," << c.row;
}

}  // namespace
