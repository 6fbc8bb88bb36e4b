// SPDX-License-Identifier: GPL-2.0-or-later
// The art compiler's interpreter: small ANSI inputs against the cells they must give, and every
// refused input against the place it is reported at.
#include "tools/artc/ansi_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/art/art_files.h"

namespace {

using arttest::Art;

struct Expect {
    int column, row;
    uint8_t character, attribute;
};

struct Case {
    const char* what;
    std::string body;
    int height;
    std::vector<Expect> cells;
};

const std::string Esc = "\x1b[";
const std::string Row80(80, 'x');

const Case Cases[] = {
    {"plain text on the reset colours", "AB", 2, {{1, 1, 'A', 0x07}, {2, 1, 'B', 0x07}, {3, 1, ' ', 0x07}}},
    {"unwritten cells are default blanks", "", 3, {{1, 1, ' ', 0x07}, {80, 3, ' ', 0x07}}},
    {"ANSI colours map to PC colours",
     Esc + "31mR" + Esc + "34mB" + Esc + "36mC" + Esc + "33mY" + Esc + "0;43;30mK",
     1,
     {{1, 1, 'R', 0x04}, {2, 1, 'B', 0x01}, {3, 1, 'C', 0x03}, {4, 1, 'Y', 0x06}, {5, 1, 'K', 0x60}}},
    {"bold brightens the foreground",
     Esc + "1;32mG" + Esc + "1;30mD",
     1,
     {{1, 1, 'G', 0x0A}, {2, 1, 'D', 0x08}}},
    {"blink sets bit 7", Esc + "5;37;44mX", 1, {{1, 1, 'X', 0x97}}},
    {"reverse swaps before bold", Esc + "7;31mR" + Esc + "1mS", 1, {{1, 1, 'R', 0x40}, {2, 1, 'S', 0x48}}},
    {"22, 25 and 27 undo bold, blink, reverse",
     Esc + "1;5;7;32m" + Esc + "22;25;27mA",
     1,
     {{1, 1, 'A', 0x02}}},
    {"empty SGR resets",
     Esc + "1;31m" + Esc + "mA" + Esc + "1;31m" + Esc + ";1mB",
     1,
     {{1, 1, 'A', 0x07}, {2, 1, 'B', 0x0F}}},
    {"CR LF starts the next row", "AB\r\nC", 2, {{1, 2, 'C', 0x07}}},
    {"CR alone returns to column 1", "AB\rC", 1, {{1, 1, 'C', 0x07}, {2, 1, 'B', 0x07}}},
    {"LF alone also returns to column 1", "AB\nC", 2, {{1, 2, 'C', 0x07}}},
    {"a full row wraps at once", Row80 + "y", 2, {{80, 1, 'x', 0x07}, {1, 2, 'y', 0x07}}},
    {"CR LF right after a full row ends that row, as the editors save it",
     Row80 + "\r\ny\r\n" + Row80 + "\nz",
     4,
     {{1, 2, 'y', 0x07}, {2, 2, ' ', 0x07}, {80, 3, 'x', 0x07}, {1, 4, 'z', 0x07}}},
    {"a second line break after a full row is a blank row",
     Row80 + "\r\n\r\ny",
     3,
     {{1, 2, ' ', 0x07}, {1, 3, 'y', 0x07}}},
    {"the line wrap and cursor switches change nothing drawn",
     Esc + "?7h" + Esc + "?25lA" + Esc + "?25h",
     1,
     {{1, 1, 'A', 0x07}, {2, 1, ' ', 0x07}}},
    {"cursor position H and f",
     Esc + "2;5HA" + Esc + "HB" + Esc + "3fC" + Esc + ";10HD",
     3,
     {{5, 2, 'A', 0x07}, {1, 1, 'B', 0x07}, {1, 3, 'C', 0x07}, {10, 1, 'D', 0x07}}},
    {"cursor up stops at the top",
     Esc + "3;10H" + Esc + "2AA" + Esc + "9AB",
     3,
     {{10, 1, 'A', 0x07}, {11, 1, 'B', 0x07}}},
    {"cursor down", Esc + "BA" + Esc + "2BB", 4, {{1, 2, 'A', 0x07}, {2, 4, 'B', 0x07}}},
    {"cursor forward stops at column 80",
     Esc + "5CA" + Esc + "200CB",
     1,
     {{6, 1, 'A', 0x07}, {80, 1, 'B', 0x07}}},
    {"cursor back stops at column 1",
     Esc + "1;10H" + Esc + "3DA" + Esc + "99DB",
     1,
     {{7, 1, 'A', 0x07}, {1, 1, 'B', 0x07}}},
    {"save and restore the cursor",
     Esc + "2;3H" + Esc + "s" + Esc + "1;1HA" + Esc + "uB",
     2,
     {{1, 1, 'A', 0x07}, {3, 2, 'B', 0x07}}},
    {"erase to end of line in the colour in force",
     "XXXX" + Esc + "2D" + Esc + "44m" + Esc + "K",
     1,
     {{2, 1, 'X', 0x07}, {3, 1, ' ', 0x17}, {80, 1, ' ', 0x17}}},
    {"erase to start of line",
     "XXXX" + Esc + "2D" + Esc + "1K",
     1,
     {{1, 1, ' ', 0x07}, {3, 1, ' ', 0x07}, {4, 1, 'X', 0x07}}},
    {"erase the whole line",
     Esc + "41mXXXX" + Esc + "2K",
     1,
     {{1, 1, ' ', 0x47}, {4, 1, ' ', 0x47}, {80, 1, ' ', 0x47}}},
    {"clear the screen and home",
     "QQ\r\nQQ" + Esc + "42m" + Esc + "2JA",
     2,
     {{1, 1, 'A', 0x27}, {2, 1, ' ', 0x27}, {2, 2, ' ', 0x27}, {80, 2, ' ', 0x27}}},
    {"erase to end of screen",
     "QQ\r\nQQ" + Esc + "1;2H" + Esc + "J",
     2,
     {{1, 1, 'Q', 0x07}, {2, 1, ' ', 0x07}, {1, 2, ' ', 0x07}}},
    {"erase to start of screen",
     "QQ\r\nQQ" + Esc + "2;1H" + Esc + "1J",
     2,
     {{2, 1, ' ', 0x07}, {1, 2, ' ', 0x07}, {2, 2, 'Q', 0x07}}},
    {"0x1A ends the picture",
     "A\x1A"
     "B",
     1,
     {{1, 1, 'A', 0x07}, {2, 1, ' ', 0x07}}},
    {"high CP437 bytes are characters",
     "\xDB\xFA\xFF\xCF",
     1,
     {{1, 1, 0xDB, 0x07}, {2, 1, 0xFA, 0x07}, {3, 1, 0xFF, 0x07}, {4, 1, 0xCF, 0x07}}},
    {"the pen keeps its colours across rows", Esc + "1;36;44mA\r\nB", 2, {{1, 2, 'B', 0x1B}}},
};

TEST(AnsiArt, SmallInputsGiveTheirCells) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const artc::Picture p = artc::CompileAnsiArt("case.ans", Art(c.body, c.height));
        ASSERT_EQ(p.height, c.height);
        ASSERT_EQ(p.cells.size(), std::size_t(80 * c.height));
        for (const Expect& e : c.cells) {
            EXPECT_EQ(p.At(e.column, e.row).character, e.character) << e.column << "," << e.row;
            EXPECT_EQ(p.At(e.column, e.row).attribute, e.attribute) << e.column << "," << e.row;
        }
    }
}

TEST(AnsiArt, EveryAnsiColourLandsOnItsPcNumber) {
    // ANSI black red green yellow blue magenta cyan white; the PC counts blue, green, red
    const uint8_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const std::string body =
            Esc + "3" + std::to_string(n) + ";4" + std::to_string(7 - n) + "mA" + Esc + "1mB";
        const artc::Picture p = artc::CompileAnsiArt("case.ans", Art(body, 1));
        EXPECT_EQ(p.At(1, 1).attribute, pc[7 - n] << 4 | pc[n]);
        EXPECT_EQ(p.At(2, 1).attribute, pc[7 - n] << 4 | pc[n] | 0x08);
    }
}

TEST(AnsiArt, CommentBlockIsNotPartOfThePicture) {
    std::vector<uint8_t> bytes = Art("AB", 1);
    artc::Sauce s;
    ASSERT_TRUE(artc::ReadSauce(bytes, s));
    s.comments = 1;
    bytes.resize(s.recordOffset);
    const std::string comment = "COMNT" + std::string(64, 'z');
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    const std::vector<uint8_t> record = artc::WriteSauce(s);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.erase(bytes.begin() + 2);  // drop the 0x1A: the comment block alone must end the picture
    const artc::Picture p = artc::CompileAnsiArt("case.ans", bytes);
    EXPECT_EQ(p.At(3, 1), (artc::Cell{' ', 0x07}));
}

TEST(AnsiArt, SauceFieldsRoundTrip) {
    artc::Sauce s;
    s.title = "title";
    s.author = "marrowby";
    s.group = "vask";
    s.date = "19970314";
    s.fileSize = 1234;
    s.dataType = 1;
    s.fileType = 1;
    s.tInfo1 = 80;
    s.tInfo2 = 25;
    s.tFlags = formats::SauceLetterSpacing9;
    s.tInfoS = "IBM VGA";
    const std::vector<uint8_t> record = artc::WriteSauce(s);
    ASSERT_EQ(record.size(), formats::SauceBytes);
    artc::Sauce back;
    ASSERT_TRUE(artc::ReadSauce(record, back));
    EXPECT_EQ(back.title, "title");
    EXPECT_EQ(back.group, "vask");
    EXPECT_EQ(back.date, "19970314");
    EXPECT_EQ(back.fileSize, 1234u);
    EXPECT_EQ(back.tInfo2, 25);
    EXPECT_EQ(back.tFlags, 0x04);
    EXPECT_EQ(back.tInfoS, "IBM VGA");
}

// Where the trailer starts: the comment block only when the record announces it and it is there.
TEST(AnsiArt, SauceTrailerStart) {
    const auto withRecord = [](const std::string& before, int comments) {
        artc::Sauce s;
        s.comments = static_cast<uint8_t>(comments);
        std::vector<uint8_t> bytes(before.begin(), before.end());
        const std::vector<uint8_t> record = artc::WriteSauce(s);
        bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    };
    const std::string line(64, 'z');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
        std::size_t start;
    };
    const Case cases[] = {
        {"record alone", withRecord("art", 0), true, 3},
        {"one comment line", withRecord("art" + std::string("COMNT") + line, 1), true, 3},
        {"two lines announced, one there", withRecord("art" + std::string("COMNT") + line, 2), true, 72},
        {"block announced, longer than the file", withRecord("COMNT", 3), true, 5},
        {"block there, none announced", withRecord("COMNT" + line, 0), true, 69},
        {"no record", std::vector<uint8_t>(200, ' '), false, 0},
        {"shorter than a record", std::vector<uint8_t>{'S', 'A', 'U', 'C', 'E', '0', '0'}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(formats::HasSauce(c.bytes.data(), c.bytes.size()), c.found);
        if (c.found) {
            EXPECT_EQ(formats::SauceStart(c.bytes.data(), c.bytes.size()), c.start);
        }
    }
}

struct ErrorCase {
    std::vector<uint8_t> bytes;
    int expectedHeight;
    std::string message;  // the whole message
};

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> WithSauce(int dataType, int fileType, int width, int height) {
    std::vector<uint8_t> bytes = Art("A", 1);
    artc::Sauce s;
    artc::ReadSauce(bytes, s);
    s.dataType = uint8_t(dataType);
    s.fileType = uint8_t(fileType);
    s.tInfo1 = uint16_t(width);
    s.tInfo2 = uint16_t(height);
    bytes.resize(s.recordOffset);
    const std::vector<uint8_t> record = artc::WriteSauce(s);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

TEST(AnsiArt, RefusedInputsNameFileLineAndColumn) {
    const ErrorCase cases[] = {
        {Art(Esc + "38;5;1mA", 1), 0, "case.ans:1:1: graphics parameter 38 is not supported"},
        {Art("AB\r\n" + Esc + "?7l", 2), 0,
         "case.ans:2:1: ESC[?7l turns line wrap off, but the program wraps after column 80: save without it"},
        {Art(Esc + "?1049h", 1), 0,
         "case.ans:1:1: ESC[?1049h is a terminal's mode switch, not part of a picture: save as plain ANSI "
         "without it"},
        {Art("AB" + Esc + "?=", 1), 0, "case.ans:1:3: byte 0x3D in a control sequence is not supported"},
        {Art(" \xE2\x96\x88", 1), 0,
         "case.ans:1:2: the file is UTF-8, not CP437: the bytes E2 96 88 (█) show as Γûê: save as CP437 "
         "(DOS) in the editor"},
        {Art("\x1b(B", 1), 0, "case.ans:1:1: escape not followed by '[' is not supported"},
        {Art("A\tB", 1), 0, "case.ans:1:2: control byte 0x09 is not supported"},
        {Art("A\r\nBC\x07", 2), 0, "case.ans:2:3: control byte 0x07 is not supported"},
        {Art("AB" + Esc + "5", 1), 0, "case.ans:1:3: unterminated control sequence"},
        {Art(Esc + "5n", 1), 0, "case.ans:1:1: control sequence ending in 'n' is not supported"},
        {Art("A\r\nB", 1), 0,
         "case.ans:2:1: this row is drawn, but the SAUCE record gives the picture 1 lines: set its number of "
         "lines "
         "(height) in the editor's SAUCE settings, or remove what lies below"},
        {Art(Esc + "1;81H", 1), 0, "case.ans:1:1: cursor column 81 outside 1-80"},
        {Art(Esc + "99999m", 1), 0, "case.ans:1:1: control sequence parameter too large"},
        {Art(Esc + "3J", 1), 0, "case.ans:1:1: erase mode 3 is not supported"},
        {Bytes("AB\r\nCD"), 0,
         "case.ans:2:3: no SAUCE record at the end of the file: save the picture with SAUCE on"},
        {WithSauce(2, 1, 80, 1), 0,
         "case.ans:1:2: the SAUCE record says DataType/FileType 2/1, not 1/1 (ANSi): save the picture as "
         "ANSI"},
        {WithSauce(1, 2, 80, 1), 0,
         "case.ans:1:2: the SAUCE record says DataType/FileType 1/2, not 1/1 (ANSi): save the picture as "
         "ANSI"},
        {WithSauce(1, 1, 132, 1), 0,
         "case.ans:1:2: the SAUCE record gives 132 columns: set the width to 80 in the editor's SAUCE "
         "settings"},
        {WithSauce(1, 1, 80, 0), 0,
         "case.ans:1:2: the SAUCE record gives no number of lines: set the height (1 lines) in the editor's "
         "SAUCE "
         "settings"},
        {Art("A", 3), 5, "case.ans:1:2: the SAUCE record gives 3 lines, the image has 5"},
    };
    for (const ErrorCase& c : cases) {
        try {
            artc::CompileAnsiArt("case.ans", c.bytes, c.expectedHeight);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const artc::ArtError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
