// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/field_editor.h"

#include "appgen/screen/console.h"
#include "platform/key_script.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::CharSet;
using appgen::Text;
using vasktest::MachineTest;

// The field starts at 1-based column 10, row 5; empty cells are drawn with the Fill byte.
constexpr uint8_t Column = 10, Row = 5, Fill = 0xFA;
const CharSet Typeable = CharSet::Range(32, 255);

class FieldEditorTest : public MachineTest {
  protected:
    // Edits with the question pages' colours; returns the exit key.
    uint8_t Edit(Text& answer, Text initial, uint8_t maxLength, const CharSet& allowed = Typeable) {
        uint8_t exitKey = 0xFF;
        // These colours draw typed text as 0x3F and fill as 0x3B, as the drawing test checks;
        // exitKey starts at 0xFF so an unset exit key shows.
        appgen::EditField(Column, Row, maxLength, 15, 3, 11, 3, answer, initial, Fill, exitKey, allowed);
        return exitKey;
    }
    // cursor.column is zero-based; the tables use 1-based columns.
    int CursorColumn() { return pc().cursor.column + 1; }
};

TEST_F(FieldEditorTest, KeyTable) {
    struct Case {
        const char* keys;
        const char* initial;
        uint8_t maxLength;
        const char* answer;
        uint8_t exitKey;
        uint32_t beeps;
        int cursorColumn;
        CharSet allowed = Typeable;
    };
    // Each row boots with its key script and starts from "junk", so the answer must come from
    // initial; the cursor starts after the initial text, e.g. "abc" leaves it at column 13.
    const Case cases[] = {
        {"{Enter}", "", 10, "", 13, 0, 10},
        {"{Enter}", "abc", 10, "abc", 13, 0, 13},
        {"{Home}{Enter}", "abc", 10, "abc", 13, 0, 10},
        {"{Home}{End}{Enter}", "abc", 10, "abc", 13, 0, 13},
        {"xy{Enter}", "abc", 10, "abcxy", 13, 0, 15},
        // Insert mode: the rest moves right; a full field beeps and keeps its text.
        {"{Left}{Left}X{Enter}", "abcd", 10, "abXcd", 13, 0, 13},
        {"x{Enter}", "abcde", 5, "abcde", 13, 1, 15},
        {"{Home}x{Enter}", "abcde", 5, "abcde", 13, 1, 10},
        // Overwrite mode: replace in the middle, append at the end, beep past the last cell.
        {"{Ins}{Left}{Left}X{Enter}", "abcd", 10, "abXd", 13, 0, 13},
        {"{Ins}XY{Enter}", "ab", 5, "abXY", 13, 0, 14},
        {"{Home}{Ins}VWXYZ!{Enter}", "abcde", 5, "VWXYZ", 13, 1, 15},
        {"{Ins}{Ins}{Left}X{Enter}", "ab", 5, "aXb", 13, 0, 12},
        // Backspace and Delete.
        {"{Home}{BS}{Enter}", "abc", 10, "abc", 13, 1, 10},
        {"{BS}{Enter}", "", 10, "", 13, 1, 10},
        {"{BS}{Enter}", "abc", 10, "ab", 13, 0, 12},
        {"{Left}{BS}{Enter}", "abc", 10, "ac", 13, 0, 11},
        {"{Del}{Enter}", "abc", 10, "abc", 13, 1, 13},
        {"{Del}{Enter}", "", 10, "", 13, 1, 10},
        {"{Home}{Del}{Enter}", "abc", 10, "bc", 13, 0, 10},
        // Cursor limits.
        {"{Left}{Enter}", "", 10, "", 13, 1, 10},
        {"{Home}{Left}{Enter}", "ab", 10, "ab", 13, 1, 10},
        {"{Right}{Enter}", "ab", 10, "ab", 13, 1, 12},
        {"{Home}{Right}{Right}{Right}{Enter}", "ab", 10, "ab", 13, 1, 12},
        // Refused characters: silently.
        {"~{Tab}\x80\xFA\xFF{Enter}", "", 10, "", 13, 0, 10, CharSet::Range(0, 255)},
        {"a1b2{Space}{Enter}", "", 10, "12", 13, 0, 12, CharSet::Range('0', '9')},
        {"{Space}}{Enter}", "", 10, " }", 13, 0, 12},
        // Exit keys: extended ones by scan code; the same values typed are characters.
        {"HP;D{Enter}", "", 10, "HP;D", 13, 0, 14},
        {"xyz{Esc}", "abc", 10, "abc", 27, 0, 16},
        {"b{Up}", "a", 10, "ab", 72, 0, 12},
        {"b{Down}", "a", 10, "ab", 80, 0, 12},
        {"b{F1}", "a", 10, "ab", 59, 0, 12},
        {"b{F10}", "a", 10, "ab", 68, 0, 12},
        {"{F2}{F9}{Enter}", "a", 10, "a", 13, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        Text answer = "junk";
        EXPECT_EQ(Edit(answer, c.initial, c.maxLength, c.allowed), c.exitKey);
        EXPECT_EQ(answer.Str(), c.answer);
        EXPECT_EQ(pc().beepCount, c.beeps);
        EXPECT_EQ(CursorColumn(), c.cursorColumn);
        EXPECT_EQ(pc().cursor.row, Row - 1);
        if (c.beeps) {
            // Every beep here is a 350 Hz tone of 5 ms.
            EXPECT_EQ(pc().lastToneHz, 350);
            EXPECT_EQ(pc().lastToneMs, 5u);
        }
    }
}

// Typed text is drawn in 0x3F and the rest of the 10 cells holds Fill in 0x3B; the cells just
// outside the field are left as they were.
TEST_F(FieldEditorTest, FieldIsDrawnInTextAndFillColours) {
    struct Case {
        const char* keys;
        const char* initial;
        std::string shown;
    };
    const std::string dots(10, static_cast<char>(Fill));
    const Case cases[] = {
        {"{Enter}", "", dots},
        {"ab{Enter}", "", "ab" + dots.substr(2)},
        {"{Left}{Left}X{Enter}", "abcd", "abXcd" + dots.substr(5)},
        {"{BS}{BS}{Enter}", "abcd", "ab" + dots.substr(2)},
        {"{Enter}", "0123456789", "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        FillPage('x', 0x07);
        Text answer;
        Edit(answer, c.initial, 10);
        EXPECT_EQ(RowText(Row).substr(Column - 1, 10), c.shown);
        const size_t length = answer.Length();
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(AttrAt(Column + i, Row), i < length ? 0x3F : 0x3B) << i;
        EXPECT_EQ(CharAt(Column - 1, Row), 'x');
        EXPECT_EQ(CharAt(Column + 10, Row), 'x');
    }
}

// Initial text longer than maxLength is kept whole and drawn past the field with no fill; typing
// into it beeps as into a full field.
TEST_F(FieldEditorTest, TextLongerThanFieldDrawsNoFill) {
    Boot("x{Enter}");
    FillPage('x', 0x07);
    Text answer;
    Edit(answer, "abcdef", 3);
    EXPECT_EQ(answer.Str(), "abcdef");
    EXPECT_EQ(RowText(Row).substr(Column - 1, 7), "abcdefx");
    EXPECT_EQ(pc().beepCount, 1u);
}

// HideCursor runs first, so the shape must come from the editor: 6 to 7 in insert mode, 0 to 7 in
// overwrite.
TEST_F(FieldEditorTest, CursorShapeFollowsTheMode) {
    struct Case {
        const char* keys;
        int start, end;
    };
    const Case cases[] = {
        {"{Enter}", 6, 7},
        {"{Ins}{Enter}", 0, 7},
        {"{Ins}{Ins}{Enter}", 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Boot(c.keys);
        appgen::HideCursor();
        Text answer;
        Edit(answer, "", 10);
        EXPECT_EQ(pc().cursor.startLine, c.start);
        EXPECT_EQ(pc().cursor.endLine, c.end);
    }
}

TEST_F(FieldEditorTest, NextCallStartsInInsertModeWithTheBlockCursorLeft) {
    Boot("{Ins}{Enter}{Left}X{Enter}");
    Text answer;
    Edit(answer, "ab", 10);
    Edit(answer, answer, 10);
    EXPECT_EQ(answer.Str(), "aXb");
    EXPECT_EQ(pc().cursor.startLine, 0);
}

// Control bytes pushed as keys next to the scripted Enter neither edit the text, beep nor end the
// edit before Enter does.
TEST_F(FieldEditorTest, ControlCharactersChangeNothing) {
    Boot("{Enter}");
    for (uint8_t c : {1, 7, 9, 10, 26, 31, 127}) platform::PushKey(c);
    Text answer;
    EXPECT_EQ(Edit(answer, "ab", 10), 13);
    EXPECT_EQ(answer.Str(), "ab");
    EXPECT_EQ(pc().beepCount, 0u);
}

}  // namespace
