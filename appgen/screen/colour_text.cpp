// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/colour_text.h"

#include "platform/pc.h"

namespace appgen {

// Colour text memory until InitScreen has asked the BIOS.
uint16_t VideoSegment = platform::ColourTextSegment;

void InitScreen() {
    // Mode 7 is the monochrome text mode, whose memory lies in its own segment.
    VideoSegment = platform::BiosVideoMode() == 7 ? platform::MonoTextSegment : platform::ColourTextSegment;
}

uint16_t ScreenOffset(uint16_t column, uint16_t row) {
    // Column and row count from 1, two bytes a cell (character, attribute): (1,1) gives 0, (80,1)
    // gives 158, (1,2) gives 160.
    return static_cast<uint16_t>(((column - 1) + (row - 1) * 80) * 2);
}

uint8_t* ScreenMemory() {
    return platform::TextMemory(VideoSegment);
}

namespace {

// Cells past (80, 25) lie outside the page and are never written.
void PutCell(uint32_t offset, uint8_t character, uint8_t attribute) {
    // Both bytes of the cell must lie inside the page.
    if (offset + 1 >= platform::PageBytes) return;
    uint8_t* page = ScreenMemory();
    page[offset] = character;
    page[offset + 1] = attribute;
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

int HexValue(uint8_t c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void WriteText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, const Text& text) {
    // Background in the high four bits, foreground in the low four: foreground 3 on background 1
    // gives 0x13.
    const auto attribute = static_cast<uint8_t>(background * 16 + foreground);
    const uint32_t start = ScreenOffset(column, row);
    // No wrap at column 80: the text runs on into the next row, and PutCell drops cells past the
    // page.
    for (int i = 0; i < text.Length(); ++i) PutCell(start + 2 * i, text[i], attribute);
}

bool ReadPipeNumber(uint8_t first, uint8_t second, int& value) {
    if (IsDigit(first) && IsDigit(second)) {
        value = (first - '0') * 10 + (second - '0');
        return true;
    }
    // The second character must be a digit, or a hex digit after '$': " 5" and "+5" give 5, "-5"
    // gives -5, "$A" gives 10.
    if (!IsDigit(second) && !(first == '$' && HexValue(second) >= 0)) return false;
    switch (first) {
        case ' ':
        case '+':
            value = second - '0';
            return true;
        case '-':
            value = -(second - '0');
            return true;
        case '$':
            value = HexValue(second);
            return true;
        default:
            return false;
    }
}

void WriteColourText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, const Text& text) {
    // Counted as a cell of the page, not a byte column: a long text runs on into the next rows
    // instead of wrapping back to column 0.
    int cell = (column - 1) + (row - 1) * platform::Columns;
    const int length = text.Length();
    for (int i = 0; i < length; ++i) {
        int n = 0;
        // A pipe needs two characters after it; "|1" at the end of the text is shown as it stands.
        if (text[i] == '|' && i + 2 < length && ReadPipeNumber(text[i + 1], text[i + 2], n)) {
            // Codes outside 0-23 change nothing and write nothing.
            if (n >= 0 && n <= 15)
                foreground = static_cast<uint8_t>(n);
            else if (n >= 16 && n <= 23)
                background = static_cast<uint8_t>(n - 16);
            i += 2;
            continue;
        }
        // Cells off the 80 by 25 page are skipped but still counted, so the rest keeps its place.
        if (cell >= 0 && cell < platform::Columns * platform::Rows) {
            Text one;
            one.Append(text[i]);
            WriteText(static_cast<uint8_t>(cell % platform::Columns + 1),
                      static_cast<uint8_t>(cell / platform::Columns + 1), foreground, background, one);
        }
        ++cell;
    }
}

uint8_t VisibleLength(const Text& text) {
    int count = 0;
    const int length = text.Length();
    for (int i = 0; i < length; ++i) {
        int n = 0;
        if (text[i] == '|' && i + 2 < length && ReadPipeNumber(text[i + 1], text[i + 2], n)) {
            i += 2;
            continue;
        }
        ++count;
    }
    // Counts the cells WriteColourText would step through; a count above 255 wraps in the uint8_t.
    return static_cast<uint8_t>(count);
}

Text RepeatChar(uint8_t count, uint8_t character) {
    Text t;
    for (int i = 0; i < count; ++i) t.Append(character);
    return t;
}

void ClearScreen(uint8_t attribute) {
    platform::BiosSetCursorPosition(0, 0);
    // Rows 0 to 24 and columns 0 to 79 count from 0 here, unlike WriteText; scrolling all 25 rows
    // fills the page with the attribute.
    platform::BiosScrollUp(25, attribute, 0, 0, 24, 79);
}

}  // namespace appgen
