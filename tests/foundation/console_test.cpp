// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/console.h"

#include "appgen/screen/colour_text.h"
#include "platform/key_script.h"
#include "tests/support/machine_fixture.h"

namespace {

using vasktest::MachineTest;

class ConsoleTest : public MachineTest {
  protected:
    std::pair<int, int> Shape() { return {pc().cursor.startLine, pc().cursor.endLine}; }
};

TEST_F(ConsoleTest, CursorShapes) {
    EXPECT_EQ(Shape(), std::make_pair(6, 7));
    appgen::ReadCursorHeight();
    EXPECT_EQ(appgen::CursorHeight, 8);
    struct Case {
        uint8_t lines;
        int start, end;
    };
    const Case cases[] = {{8, 0, 7}, {2, 6, 7}, {1, 7, 7}, {0, 0x20, 7}};
    for (const Case& c : cases) {
        appgen::SetCursorSize(c.lines);
        EXPECT_EQ(Shape(), std::make_pair(c.start, c.end)) << int(c.lines);
    }
}

TEST_F(ConsoleTest, HideAndShowKeepTheShape) {
    platform::BiosSetCursorShape(0x03, 0x05);
    appgen::HideCursor();
    EXPECT_EQ(Shape(), std::make_pair(0x23, 5));
    appgen::ShowCursor();
    EXPECT_EQ(Shape(), std::make_pair(0x03, 5));
    appgen::ShowCursor();  // already visible: unchanged
    EXPECT_EQ(Shape(), std::make_pair(0x03, 5));
    platform::BiosSetCursorShape(0xE6, 7);  // showing clears bits 5-7
    appgen::ShowCursor();
    EXPECT_EQ(Shape(), std::make_pair(0x06, 7));
}

TEST_F(ConsoleTest, VideoModeThreeRestoresPageFontAndColours) {
    FillPage('x', 0x4E);
    const uint8_t custom[16] = {0xFF};
    platform::BiosLoadFont(0xCE, 1, custom);
    platform::OutPort(0x3C8, 1);
    for (int i = 0; i < 3; ++i) platform::OutPort(0x3C9, 63);
    appgen::SetVideoMode(3);
    EXPECT_EQ(RowText(12), std::string(80, ' '));
    EXPECT_EQ(AttrAt(5, 5), 0x07);
    EXPECT_EQ(pc().font, platform::StandardFont());
    EXPECT_FALSE(pc().loadedGlyphs.any());
    EXPECT_EQ(pc().dac, platform::StandardDac());
}

TEST_F(ConsoleTest, RetraceWaitsOneFrameEachCall) {
    const uint64_t before = pc().frame;
    for (int i = 0; i < 5; ++i) appgen::WaitForRetrace();
    EXPECT_EQ(pc().frame - before, 5u);
    EXPECT_EQ(pc().elapsedUs % platform::FrameMicroseconds, 0u);
}

TEST_F(ConsoleTest, FlushDiscardsTypedAheadKeysAndWaits) {
    platform::PushKey(platform::keys::Char('a'));
    platform::PushKey(platform::keys::F10);
    const uint64_t before = pc().elapsedUs;
    appgen::FlushKeyboard();
    EXPECT_TRUE(platform::KeyBufferEmpty());
    EXPECT_EQ(pc().elapsedUs - before, 25000u);
}

TEST_F(ConsoleTest, FlushDoesNotTypeScriptKeys) {
    Boot("q");
    appgen::FlushKeyboard();
    appgen::FlushKeyboard();
    EXPECT_EQ(platform::DosReadKey(), 'q');
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenScanCode) {
    Boot("a{F10}{Up}H");
    const uint8_t expected[] = {'a', 0, 68, 0, 72, 'H'};
    for (uint8_t e : expected) EXPECT_EQ(platform::DosReadKey(), e);
}

TEST_F(ConsoleTest, ScriptKeysAreTypedOnlyAtTheSecondEmptyPoll) {
    Boot("x");
    EXPECT_FALSE(platform::DosKeyAvailable(platform::KeyWait::Poll));
    EXPECT_FALSE(platform::DosKeyAvailable(platform::KeyWait::Peek));
    EXPECT_TRUE(platform::DosKeyAvailable(platform::KeyWait::Poll));
    EXPECT_EQ(platform::DosReadKey(), 'x');
}

TEST_F(ConsoleTest, UsedUpScriptEndsTheProgramWithStatusThree) {
    Boot("");
    try {
        platform::DosReadKey();
        FAIL() << "the program should have ended";
    } catch (const platform::ProgramEnding& e) {
        EXPECT_EQ(e.ending.status, 3);
    }
}

TEST_F(ConsoleTest, KeyBufferHoldsFifteenKeysInOrder) {
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(platform::PushKey(platform::keys::Char(uint8_t('a' + i))));
    EXPECT_FALSE(platform::PushKey(platform::keys::Char('z')));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(platform::DosReadKey(), 'a' + i);
}

}  // namespace
