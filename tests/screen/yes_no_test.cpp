// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/yes_no.h"

#include "tests/support/machine_fixture.h"

namespace {

using vasktest::MachineTest;

class YesNoTest : public MachineTest {
  protected:
    // The question pages' abort question.
    bool AskAbort(uint8_t initialChoice) {
        return appgen::AskYesNo(1, 25, 3, 0, "are you sure you wish to abort? ", initialChoice,
                                "|11|19 YES |16 no ", "|11 yes |19 NO ", 'Y', 'N');
    }
};

TEST_F(YesNoTest, KeyTable) {
    struct Case {
        const char* keys;
        uint8_t initialChoice;
        bool result;
        char shownAt34;  // 'Y': the yes rendering is on screen, 'y': the no rendering
    };
    const Case cases[] = {
        {"{Enter}", 0, false, 'y'},
        {"{Right}{Enter}", 0, true, 'Y'},
        {"{Left}{Enter}", 0, true, 'Y'},
        {"{Right}{Left}{Enter}", 0, false, 'y'},
        {"{Space}{Space}{Enter}", 0, false, 'y'},
        {"{Space}{Enter}", 0, true, 'Y'},
        {"y", 0, true, 'y'},
        {"Y", 0, true, 'y'},
        {"n", 1, false, 'Y'},
        {"N", 1, false, 'Y'},
        {"{Right}n", 0, false, 'Y'},
        {"{Enter}", 1, true, 'Y'},
        {"{Esc}{Tab}xq{Up}{Down}{F10}{Home}{Del}{Enter}", 0, false, 'y'},
        {"{Esc}{Right}q{Enter}", 0, true, 'Y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        FillPage('x', 0x07);
        EXPECT_EQ(AskAbort(c.initialChoice), c.result);
        EXPECT_EQ(CharAt(34, 25), c.shownAt34);
        EXPECT_EQ(pc().cursor.column, 0);
        EXPECT_EQ(pc().cursor.row, 24);
    }
}

TEST_F(YesNoTest, PromptAndNoRenderingLayout) {
    Boot("{Enter}");
    FillPage('x', 0x07);
    AskAbort(0);
    EXPECT_EQ(RowText(25).substr(0, 42), "are you sure you wish to abort?  yes  NO x");
    for (int c = 1; c <= 32; ++c) EXPECT_EQ(AttrAt(c, 25), 0x03) << c;
    for (int c = 33; c <= 37; ++c) EXPECT_EQ(AttrAt(c, 25), 0x0B) << c;
    for (int c = 38; c <= 41; ++c) EXPECT_EQ(AttrAt(c, 25), 0x3B) << c;
    EXPECT_EQ(RowText(24), std::string(80, 'x'));
}

TEST_F(YesNoTest, ChoiceFollowsTheVisiblePrompt) {
    Boot("{Enter}");
    FillPage('x', 0x07);
    EXPECT_FALSE(appgen::AskYesNo(10, 3, 7, 0, "|14ok|03? ", 0, "[Y]", "[N]", 'Y', 'N'));
    EXPECT_EQ(RowText(3).substr(9, 8), "ok? [N]x");
    EXPECT_EQ(AttrAt(10, 3), 0x0E);
    EXPECT_EQ(AttrAt(12, 3), 0x03);
}

}  // namespace
