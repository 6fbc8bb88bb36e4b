// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/screen/yes_no.h"

#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace appgen {

namespace {

constexpr uint8_t KeyEnter = platform::keys::EnterChar, KeySpace = platform::keys::SpaceChar;
constexpr uint8_t ScanLeft = platform::keys::scan::Left, ScanRight = platform::keys::scan::Right;

uint8_t UpCase(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

bool AskYesNo(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, Text prompt,
              uint8_t initialChoice, Text yesText, Text noText, uint8_t yesKey, uint8_t noKey) {
    WriteColourText(column, row, foreground, background, prompt);
    GotoXY(column, row);
    const auto choiceColumn = static_cast<uint8_t>(column + VisibleLength(prompt));
    // Any non-zero initial choice counts as yes.
    bool yes = initialChoice != 0;
    for (;;) {
        WriteColourText(choiceColumn, row, foreground, background, yes ? yesText : noText);
        const uint8_t key = platform::DosReadKey();
        if (key == 0) {
            const uint8_t scan = platform::DosReadKey();
            if (scan == ScanLeft || scan == ScanRight) yes = !yes;
            continue;
        }
        const uint8_t upper = UpCase(key);
        if (upper == yesKey) return true;
        if (upper == noKey) return false;
        if (upper == KeyEnter) return yes;
        if (upper == KeySpace) yes = !yes;
    }
}

}  // namespace appgen
