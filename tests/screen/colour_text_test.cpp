// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/colour_text.h"

#include "tests/support/machine_fixture.h"

namespace {

using appgen::Text;
using vasktest::MachineTest;

class ColourTextTest : public MachineTest {};

// "|11" sets attribute 0x0B and "|19" makes it 0x3B, so codes from 16 set the background to the
// code minus 16; codes take no cells, so only columns 33 to 41 change.
TEST_F(ColourTextTest, PipeCodesChangeColoursWithoutCells) {
    FillPage('x', 0x07);
    appgen::WriteColourText(33, 25, 3, 0, "|11 yes |19 NO ");
    EXPECT_EQ(RowText(25).substr(32, 9), " yes  NO ");
    for (int c = 33; c <= 37; ++c) EXPECT_EQ(AttrAt(c, 25), 0x0B) << c;
    for (int c = 38; c <= 41; ++c) EXPECT_EQ(AttrAt(c, 25), 0x3B) << c;
    EXPECT_EQ(CharAt(42, 25), 'x');
    EXPECT_EQ(CharAt(32, 25), 'x');
}

}  // namespace
