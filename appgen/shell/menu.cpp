// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/menu.h"

#include "appgen/interview/catalogue.h"
#include "appgen/interview/pages.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/screen/palette.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"
#include "platform/keys.h"

namespace appgen {

namespace {

// clang-format off
constexpr std::array<PositionEntry, PositionCount> InitialEntries = {{
    {33, 15, "      ARTIST      ", false},
    {32, 16, "      MUSICIAN      ", false},
    {32, 17, "     PROGRAMMER     ", false},
    {32, 18, "    WRITER (LIT)    ", false},
    {32, 19, "     BBS MODDER     ", false},
    {32, 20, "     COURIERING     ", false},
    {32, 21, "    DISTRIBUTION    ", false},
    {33, 22, "       QUIT       ", false},
}};
// clang-format on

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

void MoveBar(int delta) {
    int next = CurrentPosition + delta;
    if (next < 1) next = PositionCount;
    if (next > PositionCount) next = 1;
    CurrentPosition = static_cast<uint8_t>(next);
    DrawMenuEntries();
}

}  // namespace

std::array<PositionEntry, PositionCount> PositionEntries = InitialEntries;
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

void DrawMenuEntries() {
    for (int i = 1; i <= PositionCount; ++i) {
        PositionEntry& entry = PositionEntries[i - 1];
        const int length = entry.label.Length();
        const uint8_t mark = entry.applied ? AppliedMark : ' ';
        entry.label[1] = mark;
        entry.label[length - 2] = mark;
        const uint8_t background = i == CurrentPosition ? BarBackground : LabelBackground;
        WriteText(entry.column, entry.row, LabelForeground, background, entry.label);
    }
}

void CycleHighlight() {
    Step(HighlightColour.red, HighlightStep.red);
    Step(HighlightColour.green, HighlightStep.green);
    Step(HighlightColour.blue, HighlightStep.blue);
    SetDacColour(BarColourIndex, HighlightColour.red, HighlightColour.green, HighlightColour.blue);
}

void RunPositionPage() {
    const PageInfo& page = PositionPage(CurrentPosition);
    const PageOutcome outcome = RunQuestionPage(*page.image, page.firstQuestion, page.lastQuestion);
    PositionEntries[CurrentPosition - 1].applied = outcome == PageOutcome::Completed;
}

void RunPositionMenu() {
    LastKey = NoKey;
    do {
        WaitForRetrace();
        CycleHighlight();
        // Only a code read in this frame can start an extended key; a 0 left over from an
        // extended key with scan code 0 must not make the loop wait for a key.
        const bool keyRead = KeyAvailable();
        if (keyRead) LastKey = ReadKeyCode();
        if (keyRead && LastKey == 0) {
            LastKey = ReadKeyCode();
            if (LastKey == ScanUp)
                MoveBar(-1);
            else if (LastKey == ScanDown)
                MoveBar(+1);
        } else if (LastKey == KeyEnter) {
            if (CurrentPosition == QuitPosition) {
                MenuDone = true;
                SlideOutBelow(PageTopRow);
                FadeOut(25);
            } else {
                DrainKeys();
                LastKey = NoKey;
                SlideOutBelow(PageTopRow);
                RunPositionPage();
                SlideOutBelow(PageTopRow);
                ShowMenuImage();
                DrawMenuEntries();
            }
        }
    } while (!MenuDone);
}

void ResetMenu() {
    PositionEntries = InitialEntries;
    CurrentPosition = 1;
    MenuDone = false;
    HighlightColour = {};
    HighlightStep = InitialSteps;
    LastKey = NoKey;
}

}  // namespace appgen
