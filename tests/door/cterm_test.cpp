// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <array>

#include "door/cterm.h"
#include "platform/pc.h"

namespace {

TEST(Cterm, FindsTheReplyAmongOtherInput) {
    struct Case {
        std::string input;
        bool found;
        bool fonts = false, palette = false, selection = false;
        size_t begin = 0, end = 0;
    };
    const Case cases[] = {
        {"\x1b[<0;1;2;3;4;5;6;7c", true, true, true, true, 0, 19},
        {"ab\x1b[<0;3c\x1b[?62c", true, false, true, false, 2, 9},
        {"\x1b[<0c", true, false, false, false, 0, 5},
        {"\x1b[<0;5c", true, false, false, true, 0, 7},
        {"\x1b[<0;15;51;1c", true, true, false, false, 0, 13},
        {"\x1b[?1;2c", false},
        {"\x1b[<1;1;3c", false},  // not a CTerm reply: the first parameter is 0
        {"\x1b[<0;1;3", false},   // not complete yet
        {"\x1b[<0;1x\x1b[<0;1c", true, true, false, false, 7, 14},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::optional<door::CtermReply> reply = door::FindCtermReply(c.input);
        ASSERT_EQ(reply.has_value(), c.found);
        if (!reply) continue;
        EXPECT_EQ(reply->abilities.loadableFonts, c.fonts);
        EXPECT_EQ(reply->abilities.paletteLoads, c.palette);
        EXPECT_EQ(reply->abilities.fontSelection, c.selection);
        EXPECT_EQ(reply->begin, c.begin);
        EXPECT_EQ(reply->end, c.end);
    }
}

TEST(Cterm, Base64OfEveryTailLength) {
    const std::string text = "Many hands make light work.";
    const auto bytes = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(door::Base64(bytes("")), "");
    EXPECT_EQ(door::Base64(bytes("M")), "TQ==");
    EXPECT_EQ(door::Base64(bytes("Ma")), "TWE=");
    EXPECT_EQ(door::Base64(bytes("Man")), "TWFu");
    EXPECT_EQ(door::Base64(bytes(text)), "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu");
    EXPECT_EQ(door::Base64(bytes(std::string("\xff\xfe\x00", 3))), "//4A");
}

std::vector<uint8_t> Decoded(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        group = group << 6 | static_cast<uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    return bytes;
}

TEST(Cterm, FontUploadCarriesTheProgramsGlyphs) {
    std::vector<uint8_t> font;
    for (const platform::GlyphBitmap& glyph : platform::StandardFont())
        font.insert(font.end(), glyph.begin(), glyph.end());
    ASSERT_EQ(font.size(), door::FontBytes);
    // One of the program's own glyphs in place of a code, as the machine holds it after loading them.
    for (int line = 0; line < 16; ++line) font[0xCE * 16 + line] = static_cast<uint8_t>(0x81 + line);

    const std::string upload = door::FontUpload(font, 46);
    const std::string head = "\x1bPCTerm:Font:46:";
    // Chosen, then the Font State Report asked for, which says whether the choice took.
    const std::string select = "\x1b[0;46 D\x1b[=1n";
    ASSERT_EQ(upload.rfind(head, 0), 0u);
    ASSERT_GE(upload.size(), head.size() + 2 + select.size());
    EXPECT_EQ(upload.substr(upload.size() - select.size() - 2), "\x1b\\" + select);
    const std::string body = upload.substr(head.size(), upload.size() - head.size() - 2 - select.size());
    EXPECT_EQ(body.size(), 4096u / 3 * 4 + 4);
    EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Decoded(body), font);

    EXPECT_EQ(door::FontUpload(font, 200).rfind("\x1bPCTerm:Font:200:", 0), 0u);
    EXPECT_EQ(door::FontUpload(std::span<const uint8_t>(font).first(4095), 46), "");
}

TEST(Cterm, GiveBackRestoresFontPaletteAttributesAndCursor) {
    EXPECT_EQ(door::CtermGiveBack(), "\x1b[0;0 D\x1b[=4l\x1b]104\x1b\\\x1b[0m\x1b[?25h");
}

TEST(Cterm, FindsTheFontStateReport) {
    struct Case {
        std::string input;
        bool found;
        int slot = 0, result = 0;
        size_t begin = 0, end = 0;
        size_t prefix = 0;  // bytes at the end that may still grow into a report
    };
    const Case cases[] = {
        {"\x1b[=1;46;99;0;0;0;0n", true, 46, 99, 0, 19},
        {"ab\x1b[=1;45;1;45;0;0;0nq", true, 45, 1, 2, 21},
        {"\x1b[=1;46;0n", true, 46, 0, 0, 10},
        {"\x1b[=2;1;2n\x1b[=1;47;0n", true, 47, 0, 9, 19},  // a mode report first
        {"\x1b[=67;84;101;114;109;1;316c", false},          // SyncTERM's device attributes
        {"\x1b[=1;46n", false},                             // no selection result
        {"x\x1b[=1;46;", false, 0, 0, 0, 0, 8},
        {"x\x1b[", false, 0, 0, 0, 0, 2},
        {"x\x1b", false, 0, 0, 0, 0, 1},
        {"\x1b[A", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::optional<door::FontState> state = door::FindFontState(c.input);
        EXPECT_EQ(door::FontStatePrefixLength(c.input), c.prefix);
        ASSERT_EQ(state.has_value(), c.found);
        if (!state) continue;
        EXPECT_EQ(state->firstFreeSlot, c.slot);
        EXPECT_EQ(state->selectionResult, c.result);
        EXPECT_EQ(state->begin, c.begin);
        EXPECT_EQ(state->end, c.end);
    }
}

}  // namespace
