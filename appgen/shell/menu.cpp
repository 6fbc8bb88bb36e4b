// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/menu.h"

#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/screen/palette.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"
#include "platform/keys.h"

namespace appgen {

namespace {

constexpr HighlightRgb StartColour{48, 32, 16};
constexpr HighlightSteps InitialSteps{-1, 1, -1};
constexpr uint8_t LabelForeground = 11, LabelBackground = 3, BarBackground = 1;
constexpr uint8_t BarColourIndex = 1;
constexpr uint8_t KeyEnter = platform::keys::EnterChar, ScanUp = platform::keys::scan::Up;
constexpr uint8_t ScanDown = platform::keys::scan::Down;
constexpr int NoKey = -1;

// The key code last read by the menu loop; it persists from frame to frame.
int LastKey = NoKey;

void Step(uint8_t& component, int8_t& step) {
    component = static_cast<uint8_t>(component + step);
    if (component < 1 || component > 62) step = static_cast<int8_t>(-step);
}

void MoveBar(const PositionTable& entries, int delta) {
    int next = CurrentPosition + delta;
    if (next < 1) next = MenuEntryCount;
    if (next > MenuEntryCount) next = 1;
    CurrentPosition = static_cast<uint8_t>(next);
    DrawMenuEntries(entries);
}

}  // namespace

uint8_t CurrentPosition = 1;
bool MenuDone = false;
HighlightRgb HighlightColour{};
HighlightSteps HighlightStep = InitialSteps;

void PrepareHighlight() {
    SetBrightness(63);
    HighlightColour = StartColour;
    SetDacColour(BarColourIndex, StartColour.red, StartColour.green, StartColour.blue);
    SaveBasePalette();
}

void ShowHeader() {
    DrawScreenImage(1, 1, HeaderImage);
    FadeIn(0);
}

void ShowMenuImage() {
    HideCursor();
    SlideInImage(MenuImage, PageTopRow);
}

void DrawMenuEntries(const PositionTable& entries) {
    for (int i = 1; i <= MenuEntryCount; ++i) {
        const PositionEntry& entry = entries[i - 1];
        // The mark is drawn, never stored: the labels go into the application file as they are.
        Text shown = entry.label;
        const int length = shown.Length();
        const uint8_t mark = entry.applied ? AppliedMark : ' ';
        shown[1] = mark;
        shown[length - 2] = mark;
        const uint8_t background = i == CurrentPosition ? BarBackground : LabelBackground;
        WriteText(entry.column, entry.row, LabelForeground, background, shown);
    }
}

void CycleHighlight() {
    Step(HighlightColour.red, HighlightStep.red);
    Step(HighlightColour.green, HighlightStep.green);
    Step(HighlightColour.blue, HighlightStep.blue);
    SetDacColour(BarColourIndex, HighlightColour.red, HighlightColour.green, HighlightColour.blue);
}

uint8_t ChoosePosition(const PositionTable& entries) {
    LastKey = NoKey;
    for (;;) {
        WaitForRetrace();
        CycleHighlight();
        // Only a code read in this frame can start an extended key; a 0 left over from an
        // extended key with scan code 0 must not make the loop wait for a key.
        const bool keyRead = KeyAvailable();
        if (keyRead) LastKey = ReadKeyCode();
        if (keyRead && LastKey == 0) {
            LastKey = ReadKeyCode();
            if (LastKey == ScanUp)
                MoveBar(entries, -1);
            else if (LastKey == ScanDown)
                MoveBar(entries, +1);
        } else if (LastKey == KeyEnter) {
            if (CurrentPosition == QuitPosition) {
                MenuDone = true;
                SlideOutBelow(PageTopRow);
                FadeOut(25);
            } else {
                DrainKeys();
                LastKey = NoKey;
                SlideOutBelow(PageTopRow);
            }
            return CurrentPosition;
        }
    }
}

void ResetMenu() {
    CurrentPosition = 1;
    MenuDone = false;
    HighlightColour = {};
    HighlightStep = InitialSteps;
    LastKey = NoKey;
}

}  // namespace appgen
