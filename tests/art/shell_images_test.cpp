// SPDX-License-Identifier: GPL-2.0-or-later
// The title, header, menu and closing pictures, drawn where the program draws them.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "appgen/shell/images.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::ScreenImage;

class ShellImageTest : public vasktest::MachineTest {
  protected:
    void Show(const ScreenImage& image, int row) {
        FillPage('#', 0x4E);
        appgen::DrawScreenImage(1, row, image);
    }
    std::string Text(int column, int row, std::size_t n) const { return RowText(row).substr(column - 1, n); }

    // A logo drawn only with blocks and shades, in the given foreground and background colours, with
    // more than minimum such cells.
    void ExpectBlockLogo(int firstRow, int lastRow, std::initializer_list<int> foregrounds,
                         std::initializer_list<int> backgrounds, int minimum) const {
        int blocks = 0;
        for (int row = firstRow; row <= lastRow; ++row)
            for (int c = 1; c <= 80; ++c) {
                const uint8_t ch = CharAt(c, row), attr = AttrAt(c, row);
                if (ch == ' ' && attr >> 4 == 0) continue;
                ++blocks;
                EXPECT_TRUE(ch == 0xDB || ch == 0xDC || ch == 0xDF || (ch >= 0xB0 && ch <= 0xB2))
                    << int(ch) << " at " << c << "," << row;
                EXPECT_NE(std::find(foregrounds.begin(), foregrounds.end(), attr & 0x0F), foregrounds.end())
                    << int(attr) << " at " << c << "," << row;
                EXPECT_NE(std::find(backgrounds.begin(), backgrounds.end(), attr >> 4), backgrounds.end())
                    << int(attr) << " at " << c << "," << row;
            }
        EXPECT_GT(blocks, minimum);
    }
};

struct SizeCase {
    const ScreenImage* image;
    int height;
};

TEST_F(ShellImageTest, SizesAndByteCounts) {
    const SizeCase cases[] = {{&appgen::TitleImage, 11},
                              {&appgen::HeaderImage, 12},
                              {&appgen::MenuImage, 10},
                              {&appgen::ClosingImage, 22}};
    for (const SizeCase& c : cases) {
        EXPECT_EQ(c.image->Width(), 80);
        EXPECT_EQ(c.image->Height(), c.height);
        EXPECT_EQ(c.image->ByteCount(), 80 * c.height * 2);
    }
}

TEST_F(ShellImageTest, ImagesLieOneAfterTheOtherInCatalogueOrder) {
    const ScreenImage* order[] = {&appgen::TitleImage,
                                  &appgen::HeaderImage,
                                  &appgen::MenuImage,
                                  &appgen::ArtistPageImage,
                                  &appgen::MusicianPageImage,
                                  &appgen::ProgrammerPageImage,
                                  &appgen::LiteraturePageImage,
                                  &appgen::ModderPageImage,
                                  &appgen::CourierPageImage,
                                  &appgen::DistributionPageImage,
                                  &appgen::GeneralInfoPageImage,
                                  &appgen::EssayPageImage,
                                  &appgen::ClosingImage};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(order[i]->bytes + 6 + order[i]->ByteCount(), order[i + 1]->bytes) << i;
}

TEST_F(ShellImageTest, TitleRulesCarryTheGroupName) {
    Show(appgen::TitleImage, 7);
    for (int row : {7, 17}) {
        EXPECT_EQ(Text(38, row, 4), "vask");
        for (int c = 1; c <= 80; ++c) {
            const uint8_t ch = CharAt(c, row);
            if (c < 38 || c > 41) {
                EXPECT_TRUE(ch == 0xC4 || ch == '-' || ch == ' ') << c;
            }
            if (ch != ' ') {
                EXPECT_EQ(AttrAt(c, row), 0x08) << c;
            }
        }
    }
    int dollars = 0;
    for (int row = 8; row <= 16; ++row)
        for (int c = 1; c <= 80; ++c) {
            const uint8_t ch = CharAt(c, row), attr = AttrAt(c, row);
            if (ch == ' ') continue;
            dollars += ch == '$';
            EXPECT_TRUE(c >= 6 && c <= 75) << c << "," << row;
            EXPECT_TRUE(attr == 0x0F || attr == 0x07 || attr == 0x08) << c << "," << row;
            EXPECT_LT(ch, 0x80) << "plain ASCII logo " << c << "," << row;
        }
    EXPECT_GT(dollars, 100);
}

TEST_F(ShellImageTest, HeaderCreditLineAndBlankRowBelow) {
    Show(appgen::HeaderImage, 1);
    std::string expected(80, ' ');
    expected.replace(20, 41, "application generator by marrowby of vask");
    EXPECT_EQ(RowText(12), expected);
    for (int c = 21; c <= 61; ++c) EXPECT_EQ(AttrAt(c, 12), 0x03) << c;
    EXPECT_EQ(RowText(13), std::string(80, '#'));  // row 13 is not the header's
    ExpectBlockLogo(1, 11, {0x03, 0x0B, 0x0F, 0x07, 0x08}, {0, 3, 7}, 200);
}

TEST_F(ShellImageTest, MenuFramePanelCornersAndLabels) {
    Show(appgen::MenuImage, 14);
    for (int c = 30; c <= 53; ++c) {
        const bool edge = c == 30 || c == 53;
        EXPECT_EQ(CharAt(c, 14), edge ? 0xDB : 0xDF) << c;
        EXPECT_EQ(CharAt(c, 23), edge ? 0xDB : 0xDC) << c;
        EXPECT_EQ(AttrAt(c, 14), 0x0B) << c;
        EXPECT_EQ(AttrAt(c, 23), 0x0B) << c;
    }
    for (int row = 15; row <= 22; ++row) {
        for (int c : {30, 53}) {
            EXPECT_EQ(CharAt(c, row), 0xDB);
            EXPECT_EQ(AttrAt(c, row), 0x0B);
        }
        for (int c = 32; c <= 51; ++c) {
            const bool corner = (row == 15 || row == 22) && (c == 32 || c == 51);  // black behind the curve
            EXPECT_EQ(AttrAt(c, row) >> 4, corner ? 0 : 3) << c << "," << row << " cyan panel";
        }
    }
    struct Corner {
        int column, row;
        uint8_t glyph;
    };
    for (const Corner& k :
         {Corner{32, 15, 0xD7}, Corner{51, 15, 0xD6}, Corner{32, 22, 0xD8}, Corner{51, 22, 0xD5}}) {
        EXPECT_EQ(CharAt(k.column, k.row), k.glyph) << k.column << "," << k.row;
        EXPECT_EQ(AttrAt(k.column, k.row), 0x03) << k.column << "," << k.row;
    }
    struct Label {
        int column, row;
        std::string text;
    };
    const Label labels[] = {
        {33, 15, "      ARTIST      "},   {32, 16, "      MUSICIAN      "}, {32, 17, "     PROGRAMMER     "},
        {32, 18, "    WRITER (LIT)    "}, {32, 19, "     BBS MODDER     "}, {32, 20, "     COURIERING     "},
        {32, 21, "    DISTRIBUTION    "}, {33, 22, "       QUIT       "},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(Text(l.column, l.row, l.text.size()), l.text);
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            const bool quitBlank = l.row == 22 && l.text[i] == ' ';
            EXPECT_EQ(AttrAt(l.column + int(i), l.row), quitBlank ? 0x33 : 0x3B) << l.text << " " << i;
        }
    }
    for (int row = 16; row <= 20; ++row) {
        int bars = 0;
        for (int c = 1; c <= 80; ++c) {
            const uint8_t ch = CharAt(c, row), attr = AttrAt(c, row);
            if (c > 28 && c < 55) continue;
            if (ch == ' ') continue;
            ++bars;
            EXPECT_TRUE(ch == 0xDC || ch == 0xDB || ch == 0xB2) << c << "," << row;
            EXPECT_TRUE(attr == 0x03 || attr == 0x0B) << c << "," << row;
        }
        EXPECT_GT(bars, 10) << row;
    }
}

TEST_F(ShellImageTest, ClosingTellsWhereToSendTheApplication) {
    Show(appgen::ClosingImage, 1);
    const std::string rows[] = {
        "   now that your all done u/l your application and examples of your work to",
        "   1. Dead Pixel Alley 313.555.0142 or The Rusted Modem 248.555.0199",
        "   2. mail it to marrowby at marrowby@vask.example  3. dcc it to marrowby on irc",  // all 80 columns
    };
    for (int i = 0; i < 3; ++i) {
        std::string expected = rows[i];
        expected.resize(80, ' ');
        EXPECT_EQ(RowText(20 + i), expected);
        for (int c = 1; c <= 80; ++c)
            if (expected[c - 1] != ' ') {
                EXPECT_EQ(AttrAt(c, 20 + i), 0x0F) << c;
            }
    }
    for (int row = 1; row <= 19; ++row)
        for (int c = 1; c <= 80; ++c)
            if (CharAt(c, row) != ' ') {
                EXPECT_TRUE(c >= 17 && c <= 65) << c << "," << row;
            }
    ExpectBlockLogo(1, 19, {0x0F, 0x07, 0x08, 0x09, 0x01}, {0, 1, 7}, 300);
}

TEST_F(ShellImageTest, CustomGlyphsOnlyWhereTheyBelong) {
    // The title and closing are shown with the standard font; the header keeps its blocks.
    for (const ScreenImage* image : {&appgen::TitleImage, &appgen::HeaderImage, &appgen::ClosingImage}) {
        const uint8_t* cells = image->Cells();
        for (int i = 0; i < image->Width() * image->Height(); ++i)
            EXPECT_FALSE(cells[2 * i] >= 0xCE && cells[2 * i] <= 0xD8) << i;
    }
}

}  // namespace
