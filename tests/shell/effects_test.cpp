// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/effects.h"

#include <vector>

#include "appgen/screen/palette.h"
#include "platform/key_script.h"
#include "tests/shell/frame_recorder.h"
#include "tests/support/machine_fixture.h"

namespace {

using vasktest::FrameRecorder;
using vasktest::MachineTest;

// An image of 80 x height cells; row r holds 'A' + r - 1 in attribute 0x1E.
std::vector<uint8_t> MakeImage(int height) {
    const int bytes = 80 * height * 2;
    std::vector<uint8_t> image = {80,
                                  0,
                                  static_cast<uint8_t>(height),
                                  0,
                                  static_cast<uint8_t>(bytes & 0xFF),
                                  static_cast<uint8_t>(bytes >> 8)};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < 80; ++c) image.insert(image.end(), {static_cast<uint8_t>('A' + r), 0x1E});
    return image;
}

class EffectsTest : public MachineTest {
  protected:
    // Row r holds the letter 'a' + r - 1.
    void FillRows() {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                pc().colourText[((r - 1) * 80 + c - 1) * 2] = static_cast<uint8_t>('a' + r - 1);
                pc().colourText[((r - 1) * 80 + c - 1) * 2 + 1] = 0x07;
            }
    }
    bool RowIsZero(int row) { return RowText(row) == std::string(80, '\0') && AttrAt(40, row) == 0; }
    bool RowHolds(int row, char c) { return RowText(row) == std::string(80, c); }
};

TEST_F(EffectsTest, SlideInImageGeometryAndFrames) {
    struct Case {
        int topRow;
        int height;
        uint64_t frames;
    };
    const Case cases[] = {{14, 10, 13}, {14, 3, 13}, {25, 3, 2}, {26, 3, 1},
                          {27, 3, 0},   {1, 25, 26}, {20, 10, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topRow);
        Boot("");
        FillRows();
        const std::vector<uint8_t> bytes = MakeImage(c.height);
        const uint64_t before = pc().frame;
        appgen::SlideInImage(appgen::ScreenImage{bytes.data()}, static_cast<uint8_t>(c.topRow));
        EXPECT_EQ(pc().frame - before, c.frames);
        for (int row = 1; row <= 25; ++row) {
            SCOPED_TRACE(row);
            if (row < c.topRow || c.topRow > 25) {
                EXPECT_TRUE(RowHolds(row, static_cast<char>('a' + row - 1)));
                continue;
            }
            if (row < c.topRow + c.height) {
                EXPECT_TRUE(RowHolds(row, static_cast<char>('A' + row - c.topRow)));
                EXPECT_EQ(AttrAt(1, row), 0x1E);
            } else {
                EXPECT_TRUE(RowIsZero(row));
            }
        }
    }
}

TEST_F(EffectsTest, SlideOutBelowClearsFromTheRowAboveAndTakesOneFramePerRow) {
    struct Case {
        int startRow;
        uint64_t frames;
    };
    const Case cases[] = {{14, 13}, {25, 2}, {2, 25}, {20, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startRow);
        Boot("");
        FillRows();
        const uint64_t before = pc().frame;
        appgen::SlideOutBelow(static_cast<uint8_t>(c.startRow));
        EXPECT_EQ(pc().frame - before, c.frames);
        for (int row = 1; row < c.startRow - 1; ++row)
            EXPECT_TRUE(RowHolds(row, static_cast<char>('a' + row - 1)));
        for (int row = c.startRow - 1; row <= 25; ++row) EXPECT_TRUE(RowIsZero(row)) << row;
    }
}

TEST_F(EffectsTest, SlideOutBelowLeavesTheTopRowCopiedForOneFrame) {
    FillRows();
    std::vector<platform::TextPage> frames;
    {
        FrameRecorder recorder([&](platform::Pc& pc) { frames.push_back(pc.colourText); });
        appgen::SlideOutBelow(14);
    }
    ASSERT_EQ(frames.size(), 13u);
    struct Case {
        size_t frame;  // the frame shown after this many steps
        int row;
        char expected;  // '\0': a zero row
    };
    const Case cases[] = {
        {1, 13, '\0'}, {1, 14, 'n'}, {1, 15, 'n'}, {1, 25, 'x'},   {1, 12, 'l'},  {2, 14, '\0'},
        {2, 15, 'n'},  {2, 16, 'n'}, {2, 25, 'w'}, {12, 24, '\0'}, {12, 25, 'n'},
    };
    for (const Case& c : cases) {
        const platform::TextPage& page = frames[c.frame];
        const size_t offset = (c.row - 1) * 160;
        EXPECT_EQ(page[offset], static_cast<uint8_t>(c.expected)) << c.frame << " row " << c.row;
        EXPECT_EQ(page[offset + 158], static_cast<uint8_t>(c.expected)) << c.frame << " row " << c.row;
    }
}

TEST_F(EffectsTest, MeltRunsCharactersDownAndFadesOverTheLast63Frames) {
    struct Cell {
        int column;
        uint8_t character;
    };
    const Cell cells[] = {{1, 0x21}, {2, 0x10}, {3, 0x20}, {4, 0xFF}, {5, 'A'}, {6, 0x00}};
    for (const Cell& cell : cells) pc().colourText[(cell.column - 1) * 2] = cell.character;
    pc().colourText[1] = 0x4E;
    appgen::SaveBasePalette();

    struct Frame {
        platform::TextPage page;
        std::array<uint8_t, 768> dac;
    };
    std::vector<Frame> frames;
    const uint64_t before = pc().frame;
    {
        FrameRecorder recorder([&](platform::Pc& pc) { frames.push_back({pc.colourText, pc.dac}); });
        appgen::MeltScreen();
    }
    EXPECT_EQ(pc().frame - before, 256u);
    ASSERT_EQ(frames.size(), 256u);
    // The frame that follows the pass of a level.
    const auto at = [&](int level) -> const Frame& { return frames[255 - level]; };

    struct Case {
        int column;
        int level;
        uint8_t expected;
    };
    const Case cases[] = {
        {1, 0xFF, 0x21}, {1, 0x21, 0x21}, {1, 0x20, 0x20}, {1, 0x05, 0x20}, {1, 0, 0x20},    {2, 0x10, 0x10},
        {2, 0x0F, 0x0F}, {2, 0x01, 0x01}, {2, 0, 0x00},    {3, 0x00, 0x20}, {4, 0xFF, 0xFF}, {4, 0xFE, 0xFE},
        {4, 0x80, 0x80}, {5, 0x80, 'A'},  {5, 0x30, 0x30}, {6, 0x80, 0x00}, {7, 0x30, 0x20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.level).page[(c.column - 1) * 2], c.expected) << c.column << " level " << c.level;
    EXPECT_EQ(at(0x20).page[1], 0x4E);  // attributes stay

    // Light grey (DAC index 7): a frame still shows the brightness set after the previous level.
    const int grey = appgen::BasePalette[7].red;
    struct Level {
        int level;
        int red;
    };
    const Level levels[] = {
        {255, grey}, {62, grey}, {61, grey * 62 / 63}, {30, grey * 31 / 63}, {0, grey / 63}};
    for (const Level& l : levels) EXPECT_EQ(at(l.level).dac[7 * 3], l.red) << l.level;

    EXPECT_EQ(pc().dac, (std::array<uint8_t, 768>{}));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, 1), 0x00);
}

TEST_F(EffectsTest, ClearToBackgroundBlanksInTheColourAndHomesTheCursor) {
    const uint8_t colours[] = {0, 3, 7};
    for (uint8_t colour : colours) {
        FillPage('x', 0x4E);
        platform::BiosSetCursorPosition(40, 12);
        appgen::ClearToBackground(colour);
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
        EXPECT_EQ(AttrAt(1, 1), colour * 16);
        EXPECT_EQ(AttrAt(80, 25), colour * 16);
        EXPECT_EQ(pc().cursor.column, 0);
        EXPECT_EQ(pc().cursor.row, 0);
    }
}

TEST_F(EffectsTest, BiosWaitTakesUnitsOf65536Microseconds) {
    struct Case {
        uint16_t units;
        uint32_t us;
    };
    const Case cases[] = {{0, 0}, {1, 65536}, {10, 655360}, {65535, 65535u * 65536u}};
    for (const Case& c : cases) {
        FrameRecorder recorder;
        appgen::BiosWait(c.units);
        ASSERT_EQ(recorder.delays.size(), 1u);
        EXPECT_EQ(recorder.delays[0], c.us);
    }
}

TEST_F(EffectsTest, ReadKeyCodeGivesExtendedKeysInTwoCodes) {
    Boot("a{F10}");
    const uint8_t expected[] = {'a', 0, 68};
    for (uint8_t code : expected) EXPECT_EQ(appgen::ReadKeyCode(), code);
}

TEST_F(EffectsTest, DrainKeysTakesTypedKeysOnlyAndBothHalvesOfExtendedOnes) {
    Boot("z");
    platform::PushKey(platform::keys::F10);
    platform::PushKey('a');
    platform::PushKey(platform::keys::Up);
    appgen::DrainKeys();
    EXPECT_TRUE(platform::KeyBufferEmpty());
    EXPECT_EQ(pc().pendingScanCode, -1);
    EXPECT_EQ(appgen::ReadKeyCode(), 'z');  // the script's key was never typed by the drain
}

TEST_F(EffectsTest, KeyAvailableReportsWithoutReading) {
    platform::PushKey(platform::keys::Enter);
    EXPECT_TRUE(appgen::KeyAvailable());
    EXPECT_TRUE(appgen::KeyAvailable());
    EXPECT_EQ(appgen::ReadKeyCode(), 13);
}

}  // namespace
