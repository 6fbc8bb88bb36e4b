// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/program.h"

#include "appgen/interview/interview.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"

namespace appgen {

namespace {

constexpr uint16_t TitleHoldUnits = 10;  // 655,360 microseconds

void ShowClosing() {
    SetVideoMode(3);
    WritePalette(SavedPalette);
    SaveBasePalette();
    SetBrightness(0);
    DrawScreenImage(1, 1, ClosingImage);
    HideCursor();
    FadeIn(0);
    // The key is left in the buffer for whatever reads the keyboard after the program.
    while (!KeyAvailable()) {
    }
    FadeOut(35);
}

void ShowCredits() {
    ClearScreen(0);
    WriteText(1, 1, 15, 0, "VASK Productions Application Generator coded by:");
    WriteColourText(1, 2, 11, 0, "   m|03arrowby |11%|03vask:|11ss|03:|11code|03:|11music%");
    WriteColourText(1, 3, 11, 0, "            %|03Greywake:|11code%");
    WriteText(1, 4, 15, 0, "Music made possible through corvane's TUNEWRAP program");
    WriteText(1, 5, 7, 0, "Copyright (c) 1996 by marrowby");
    GotoXY(1, 6);
    FadeIn(25);
    ShowCursor();
}

}  // namespace

Palette SavedPalette{};

void ShowTitle() {
    MeltScreen();
    DrawScreenImage(1, 7, TitleImage);
    FadeIn(0);
    BiosWait(TitleHoldUnits);
    FadeOut(0);
    ClearToBackground(0);
}

int RunApplicationGenerator() {
    InitScreen();
    ReadPalette(SavedPalette);
    SaveBasePalette();
    LoadCustomGlyphs();
    ShowTitle();
    ConductInterview();
    ShowClosing();
    ShowCredits();
    return 0;
}

}  // namespace appgen
