// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/field_editor.h"

#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace appgen {

namespace {

constexpr uint8_t KeyBackspace = 8, KeyEnter = 13, KeyEsc = 27;
namespace scan = platform::keys::scan;
constexpr uint8_t ScanF1 = scan::F1, ScanF10 = scan::F10, ScanHome = scan::Home, ScanUp = scan::Up;
constexpr uint8_t ScanLeft = scan::Left, ScanRight = scan::Right, ScanEnd = scan::End, ScanDown = scan::Down;
constexpr uint8_t ScanInsert = scan::Insert, ScanDelete = scan::Delete;
constexpr uint8_t LastTypeable = 125;  // '}': '~' and everything above it are never typed

struct Editor {
    uint8_t column, row, maxLength;
    uint8_t textForeground, textBackground, fillForeground, fillBackground;
    uint8_t fillChar;
    Text& answer;
    int position = 1;  // 1-based index of the character under the cursor
    bool insertMode = true;

    int CursorColumn() const { return column + position - 1; }
    void MoveCursor() const { GotoXY(static_cast<uint8_t>(CursorColumn()), row); }

    void Draw() const {
        const int length = answer.Length();
        WriteText(column, row, textForeground, textBackground, answer);
        // A text longer than the field would need a negative fill: the field then shows no fill.
        const int fill = maxLength > length ? maxLength - length : 0;
        WriteText(static_cast<uint8_t>(column + length), row, fillForeground, fillBackground,
                  RepeatChar(static_cast<uint8_t>(fill), fillChar));
        MoveCursor();
    }

    void Type(uint8_t c) {
        if (insertMode) {
            if (answer.Length() >= maxLength) return Beep();
            answer.Insert(position - 1, c);
        } else {
            if (position > maxLength) return Beep();
            if (position <= answer.Length())
                answer[position - 1] = c;
            else
                answer.Append(c);
        }
        Draw();
        ++position;
        MoveCursor();
    }

    void Extended(uint8_t scan) {
        const int length = answer.Length();
        switch (scan) {
            case ScanInsert:
                insertMode = !insertMode;
                SetCursorSize(insertMode ? 2 : CursorHeight);
                break;
            case ScanHome:
                position = 1;
                MoveCursor();
                break;
            case ScanEnd:
                position = length + 1;
                MoveCursor();
                break;
            case ScanLeft:
                if (position <= 1) return Beep();
                --position;
                MoveCursor();
                break;
            case ScanRight:
                if (position > length) return Beep();
                ++position;
                MoveCursor();
                break;
            case ScanDelete:
                if (length == 0 || position > length) return Beep();
                answer.Erase(position - 1);
                Draw();
                break;
            default:
                break;
        }
    }

    void Ordinary(uint8_t key, const CharSet& allowed) {
        if (key >= 32 && key <= LastTypeable) {
            if (allowed.Contains(key)) Type(key);
        } else if (key == KeyBackspace) {
            if (answer.Empty() || position <= 1) return Beep();
            --position;
            answer.Erase(position - 1);
            Draw();
        }
    }
};

bool IsExitKey(uint8_t key, bool extended) {
    if (extended) return key == ScanF1 || key == ScanF10 || key == ScanUp || key == ScanDown;
    return key == KeyEnter || key == KeyEsc;
}

}  // namespace

void Beep() {
    platform::SpeakerTone(350, 5);
}

void EditField(uint8_t column, uint8_t row, uint8_t maxLength, uint8_t textForeground, uint8_t textBackground,
               uint8_t fillForeground, uint8_t fillBackground, Text& answer, Text initialText,
               uint8_t fillChar, uint8_t& exitKey, CharSet allowed) {
    ShowCursor();
    ReadCursorHeight();
    answer = initialText;
    Editor editor{column,         row,      maxLength, textForeground, textBackground, fillForeground,
                  fillBackground, fillChar, answer};
    editor.position = answer.Length() + 1;
    editor.Draw();
    editor.insertMode = true;

    uint8_t key = 0;
    bool extended = false;
    do {
        key = platform::DosReadKey();
        extended = key == 0;
        if (extended) {
            key = platform::DosReadKey();
            editor.Extended(key);
        } else {
            editor.Ordinary(key, allowed);
        }
    } while (!IsExitKey(key, extended));

    if (!extended && key == KeyEsc) answer = initialText;
    exitKey = key;
}

}  // namespace appgen
