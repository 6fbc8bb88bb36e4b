// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/paste_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/key_text.h"
#include "platform/keys.h"

namespace platform {
namespace {

// A question page as the program paints it: "essay" left of a field of 12 cells being edited at
// column 10 of row 5, two lines under it that continue it, then a field of another question.
struct Page {
    Pc pc;
    Page() {
        Write(5, 3, "essay", 0x0B);
        Field(5, 10, 12, FieldTextAttribute, FieldFillAttribute);
        Field(6, 10, 12, 0x03, 0x03);
        Field(7, 10, 12, 0x03, 0x03);
        Write(8, 3, "age", 0x0B);
        Field(8, 10, 12, 0x03, 0x03);
        pc.cursor.row = 5;
        pc.cursor.column = 10;
    }
    void Write(int row, int column, std::string_view text, uint8_t attribute) {
        for (const char c : text) {
            pc.colourText[(row * Columns + column) * 2] = static_cast<uint8_t>(c);
            pc.colourText[(row * Columns + column) * 2 + 1] = attribute;
            ++column;
        }
    }
    void Field(int row, int column, int width, uint8_t, uint8_t fill) {
        Write(row, column, std::string(static_cast<size_t>(width), static_cast<char>(FieldDot)), fill);
    }
};

std::string Shown(const std::vector<uint16_t>& words) {
    std::string out;
    for (const uint16_t w : words) out += w == keys::Enter ? '|' : static_cast<char>(keys::CharacterOf(w));
    return out;
}

TEST(PasteFlow, RoomsAreReadFromTheEditedFieldAndTheLinesThatContinueIt) {
    Page page;
    EXPECT_EQ(FieldLineRooms(page.pc), (std::vector<int>{12, 12, 12}));
    // Typed text in the field and on the next line: only their empty cells count.
    page.Write(5, 10, "I draw", FieldTextAttribute);
    page.Write(6, 10, "ANSI", 0x03);
    page.pc.cursor.column = 16;
    EXPECT_EQ(FieldLineRooms(page.pc), (std::vector<int>{6, 8, 12}));
    // A full field: the cursor stands right of it.
    page.Write(5, 10, "abcdefghijkl", FieldTextAttribute);
    page.pc.cursor.column = 22;
    EXPECT_EQ(FieldLineRooms(page.pc), (std::vector<int>{0, 8, 12}));
    // Not in a field (a menu): nothing.
    page.pc.cursor.row = 1;
    EXPECT_TRUE(FieldLineRooms(page.pc).empty());
    // The last line of the answer continues nothing: the next question's field has words left of it.
    Page last;
    last.Write(5, 10, std::string(12, static_cast<char>(FieldDot)), 0x03);
    last.Write(7, 10, std::string(12, static_cast<char>(FieldDot)), FieldFillAttribute);
    last.pc.cursor.row = 7;
    EXPECT_EQ(FieldLineRooms(last.pc), (std::vector<int>{12}));
}

TEST(PasteFlow, LongPastesGoOnToTheNextLinesWordByWord) {
    const struct {
        const char* name;
        std::vector<int> rooms;
        std::string text;
        std::string typed;
        size_t leftOut;
    } cases[] = {
        {"fits_unchanged", {12, 12}, "  two  words", "  two  words", 0},
        {"one_line_kept_as_is", {5}, "more than fits\nnext", "more than fits|next", 0},
        {"wraps_at_words",
         {12, 12, 12},
         "I draw ANSI and write code too.",
         "I draw ANSI|and write|code too.",
         0},
        {"exact_fit_then_wrap", {6, 6}, "abcdef ghij", "abcdef|ghij", 0},
        {"long_word_split", {4, 4, 4}, "abcdefghij", "abcd|efgh|ij", 0},
        {"line_breaks_move_down", {12, 12, 12}, "one\r\n\r\ntwo", "one||two", 0},
        {"rest_left_out", {5, 5}, "aaa bbb ccc dd", "aaa|bbb", 5},
        {"after_typed_text_a_blank_stays", {6, 12}, " and more", " and|more", 0},
        {"full_first_line", {0, 12}, "next line", "|next line", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowedPaste flowed = FlowPaste(KeyWordsForText(c.text), c.rooms);
        EXPECT_EQ(Shown(flowed.words), c.typed);
        EXPECT_EQ(flowed.leftOut, c.leftOut);
    }
}

}  // namespace
}  // namespace platform
