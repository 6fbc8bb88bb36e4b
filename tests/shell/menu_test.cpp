// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/menu.h"

#include <vector>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "appgen/screen/palette.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"
#include "platform/key_script.h"
#include "tests/shell/frame_recorder.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::PositionEntries;
using vasktest::FrameRecorder;
using vasktest::MachineTest;

// The highlight's triangle wave over 0-63, period 126.
int Triangle(int x) {
    const int phase = ((x % 126) + 126) % 126;
    return phase <= 63 ? phase : 126 - phase;
}

class MenuTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        appgen::ResetInterview();
    }
    // As the interview brings the menu up.
    void ShowMenu() {
        appgen::SaveBasePalette();
        appgen::PrepareHighlight();
        appgen::ShowMenuImage();
        appgen::DrawMenuEntries(PositionEntries);
    }
    // Marks in the stored labels: the menu draws them but never keeps them there.
    std::string Marks() {
        std::string marks;
        for (int i = 0; i < 7; ++i) {
            const appgen::Text& label = PositionEntries[i].label;
            const bool left = label[1] == appgen::AppliedMark,
                       right = label[label.Length() - 2] == appgen::AppliedMark;
            marks += left && right ? 'M' : (left || right ? '?' : '.');
        }
        return marks;
    }
    std::string Applied() {
        std::string applied;
        for (int i = 0; i < 7; ++i) applied += PositionEntries[i].applied ? 'A' : '.';
        return applied;
    }
};

TEST_F(MenuTest, EntriesAreDrawnWithBarAndMarks) {
    struct Case {
        int column, row;
        const char* label;
    };
    const Case cases[] = {
        {33, 15, "      ARTIST      "},   {32, 16, "      MUSICIAN      "}, {32, 17, "     PROGRAMMER     "},
        {32, 18, "    WRITER (LIT)    "}, {32, 19, "     BBS MODDER     "}, {32, 20, "     COURIERING     "},
        {32, 21, "    DISTRIBUTION    "}, {33, 22, "       QUIT       "},
    };
    FillPage('x', 0x07);
    PositionEntries[1].applied = true;
    appgen::CurrentPosition = 4;
    appgen::DrawMenuEntries(PositionEntries);
    for (int i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        std::string expected = c.label;
        if (i == 1) expected[1] = expected[expected.size() - 2] = static_cast<char>(appgen::AppliedMark);
        EXPECT_EQ(RowText(c.row).substr(c.column - 1, expected.size()), expected) << i + 1;
        EXPECT_EQ(PositionEntries[i].label.Str(), c.label);
        EXPECT_EQ(CharAt(c.column - 1, c.row), 'x');
        EXPECT_EQ(CharAt(c.column + expected.size(), c.row), 'x');
        EXPECT_EQ(AttrAt(c.column, c.row), i == 3 ? 0x1B : 0x3B) << i + 1;
    }
}

TEST_F(MenuTest, CycleHighlightRunsEachComponentBackAndForth) {
    appgen::PrepareHighlight();
    for (int n = 1; n <= 260; ++n) {
        appgen::CycleHighlight();
        const appgen::HighlightRgb expected{static_cast<uint8_t>(Triangle(48 - n)),
                                            static_cast<uint8_t>(Triangle(32 + n)),
                                            static_cast<uint8_t>(Triangle(16 - n))};
        ASSERT_EQ(appgen::HighlightColour.red, expected.red) << n;
        ASSERT_EQ(appgen::HighlightColour.green, expected.green) << n;
        ASSERT_EQ(appgen::HighlightColour.blue, expected.blue) << n;
        ASSERT_EQ(pc().dac[3], expected.red) << n;
        ASSERT_EQ(pc().dac[4], expected.green) << n;
        ASSERT_EQ(pc().dac[5], expected.blue) << n;
    }
}

TEST_F(MenuTest, PrepareHighlightAndHeaderFromABlackScreen) {
    appgen::SaveBasePalette();
    const appgen::Palette found = appgen::BasePalette;
    appgen::SetBrightness(0);
    appgen::PrepareHighlight();
    EXPECT_EQ(appgen::BasePalette[1].red, 48);
    EXPECT_EQ(appgen::BasePalette[1].green, 32);
    EXPECT_EQ(appgen::BasePalette[1].blue, 16);
    EXPECT_EQ(pc().dac[9], found[3].red);
    const uint64_t before = pc().frame;
    appgen::ShowHeader();
    EXPECT_EQ(pc().frame - before, 64u);
    EXPECT_EQ(pc().dac[3], 48);
    const uint8_t* cells = appgen::HeaderImage.Cells();
    EXPECT_EQ(CharAt(1, 12), cells[11 * 160]);
    EXPECT_EQ(AttrAt(80, 12), cells[12 * 160 - 1]);
}

TEST_F(MenuTest, NavigationPagesAndQuit) {
    struct Case {
        const char* keys;
        std::string applied;
        int zeroWordsFirst = 0;  // keyboard words 0x0000 typed before the script: a 0 with scan code 0
    };
    const Case cases[] = {
        {"{Up}{Enter}", "......."},
        {"{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}", "......."},
        {"{Up}{Down}{Down}{Up}{Up}{Enter}", "......."},
        {"{Esc}{Space}ab{Left}{Right}{F10}{Home}{Up}{Enter}", "......."},
        {"{Down}{Enter}{F10}{Up}{Up}{Enter}", ".A....."},
        {"{Down}{Enter}{F10}{Enter}{Esc}y{Up}{Up}{Enter}", "......."},
        {"{Enter}{F10}{Down}{Down}{Down}{Enter}{F10}{Up}{Up}{Up}{Up}{Enter}", "A..A..."},
        {"{Up}{Up}{Enter}{Esc}n{F10}{Down}{Enter}", "......A"},
        {"H{Enter}{F10}{Up}{Enter}", "A......", 2},  // the 0 left over does not read 'H' as Up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        appgen::ResetInterview();
        ShowMenu();
        for (int i = 0; i < c.zeroWordsFirst; ++i) platform::PushKey(0x0000);
        appgen::RunPositionMenu();
        EXPECT_EQ(Applied(), c.applied);
        EXPECT_EQ(Marks(), ".......");
        EXPECT_EQ(appgen::CurrentPosition, 8);
        EXPECT_TRUE(appgen::MenuDone);
        EXPECT_EQ(pc().dac, (std::array<uint8_t, 768>{}));  // faded out
    }
}

// The menu alone returns the entry chosen with Enter and runs no page; the entries stay as given.
TEST_F(MenuTest, ChoosePositionReturnsTheChosenEntry) {
    struct Case {
        const char* keys;
        int chosen;
        bool done;
    };
    const Case cases[] = {
        {"{Enter}", 1, false},
        {"{Down}{Down}{Enter}", 3, false},
        {"{Up}{Enter}", 8, true},
        {"{Esc}a{Up}{Up}{Enter}", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        appgen::ResetInterview();
        ShowMenu();
        appgen::PositionTable entries = appgen::InitialPositionEntries;
        entries[2].applied = true;
        const appgen::PositionTable given = entries;
        EXPECT_EQ(appgen::ChoosePosition(entries), c.chosen);
        EXPECT_EQ(appgen::CurrentPosition, c.chosen);
        EXPECT_EQ(appgen::MenuDone, c.done);
        for (int i = 0; i < appgen::PositionCount; ++i) {
            EXPECT_EQ(entries[i].label.Str(), given[i].label.Str()) << i + 1;
            EXPECT_EQ(entries[i].applied, given[i].applied) << i + 1;
        }
        EXPECT_EQ(Applied(), ".......");  // no page ran
        for (int row = 14; row <= 23; ++row)
            EXPECT_EQ(RowText(row).substr(31, 20), std::string(20, '\0')) << row;
    }
}

TEST_F(MenuTest, QuitTakesOneFramePerPollThenSlideAndFade) {
    Boot("{Up}{Enter}");
    ShowMenu();
    const uint64_t before = pc().frame;
    appgen::RunPositionMenu();
    // Four loop frames (the script types on the second empty poll), 13 for the slide, 64 for the fade.
    EXPECT_EQ(pc().frame - before, 4u + 13u + 64u);
    EXPECT_EQ(appgen::HighlightColour.red, Triangle(48 - 4));
    EXPECT_EQ(appgen::HighlightColour.green, Triangle(32 + 4));
    for (int row = 13; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, '\0')) << row;
}

TEST_F(MenuTest, BarStaysOnItsEntryAfterAPageAndShowsTheMarks) {
    Boot("{Down}{Down}{Down}{Enter}{F10}");
    ShowMenu();
    EXPECT_THROW(appgen::RunPositionMenu(), platform::ProgramEnding);  // the script ran out in the menu
    EXPECT_EQ(appgen::CurrentPosition, 4);
    EXPECT_EQ(AttrAt(40, 18), 0x1B);
    EXPECT_EQ(AttrAt(40, 17), 0x3B);
    EXPECT_EQ(CharAt(33, 18), appgen::AppliedMark);
    EXPECT_EQ(CharAt(50, 18), appgen::AppliedMark);
    EXPECT_EQ(CharAt(34, 16), ' ');
    EXPECT_NE(pc().cursor.startLine & 0x20, 0);  // hidden again by the menu image
}

TEST_F(MenuTest, KeysTypedAheadMoveTheBarOneEntryPerFrame) {
    Boot("{Down}{Down}{Down}{Down}{Enter}");
    ShowMenu();
    for (int i = 0; i < 3; ++i) platform::PushKey(platform::keys::Down);
    std::vector<int> positions;
    {
        FrameRecorder recorder([&](platform::Pc&) { positions.push_back(appgen::CurrentPosition); });
        appgen::RunPositionMenu();
    }
    ASSERT_GE(positions.size(), 4u);
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 4), (std::vector<int>{1, 2, 3, 4}));
    for (size_t i = 1; i < positions.size(); ++i) {
        const int moved = (positions[i] - positions[i - 1] + 8) % 8;
        EXPECT_TRUE(moved == 0 || moved == 1) << i;
    }
    EXPECT_EQ(appgen::CurrentPosition, 8);
}

TEST_F(MenuTest, RunPositionPageRunsThatPositionsRecords) {
    struct Case {
        int position;
        int firstRecord;
    };
    const Case cases[] = {{1, 1}, {2, 7}, {3, 14}, {4, 21}, {5, 27}, {6, 32}, {7, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Boot("abc{F10}{Esc}y");
        // The page is the one asked for, wherever the menu's bar stands.
        const auto position = static_cast<uint8_t>(c.position);
        appgen::RunPositionPage(position);
        EXPECT_TRUE(PositionEntries[c.position - 1].applied);
        EXPECT_EQ(appgen::Question(c.firstRecord).answer.Str(), "abc");
        appgen::RunPositionPage(position);
        EXPECT_FALSE(PositionEntries[c.position - 1].applied);
        EXPECT_TRUE(appgen::Question(c.firstRecord).answer.Empty());
    }
}

}  // namespace
