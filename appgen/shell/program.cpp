// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/program.h"

#include <utility>

#include "appgen/interview/application_file.h"
#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "appgen/interview/kit.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"

namespace appgen {

namespace {

constexpr uint16_t TitleHoldUnits = 10;  // 655,360 microseconds
constexpr uint8_t ClosingTextRow = 20, ClosingTextColumn = 4;
constexpr uint8_t CreditColour = 7;

// The kit's closing lines (where to send the application) over the picture's rows 20-22.
void WriteClosingLines() {
    for (int i = 0; i < Kit.closingLineCount; ++i) {
        const uint8_t row = static_cast<uint8_t>(ClosingTextRow + i);
        WriteText(1, row, 7, 0, RepeatChar(80, ' '));
        WriteText(ClosingTextColumn, row, 15, 0, Kit.closingLines[i]);
    }
}

void ShowClosing() {
    SetVideoMode(3);
    WritePalette(SavedPalette);
    SaveBasePalette();
    SetBrightness(0);
    ShowClosingPicture();
    HideCursor();
    FadeIn(0);
    // The key is left in the buffer for whatever reads the keyboard after the program.
    while (!KeyAvailable()) {
    }
    FadeOut(35);
}

void ShowCredits() {
    ClearScreen(0);
    // The cursor rests below the rows.
    ShowCreditLines();
    GotoXY(1, static_cast<uint8_t>(Kit.screenCreditCount + 1));
    FadeIn(25);
    ShowCursor();
}

}  // namespace

void ShowClosingPicture() {
    DrawScreenImage(1, 1, ClosingImage);
    WriteClosingLines();
}

// Pipe-coded rows; the kit says how many (at most five).
void ShowCreditLines() {
    for (int i = 0; i < Kit.screenCreditCount; ++i)
        WriteColourText(1, static_cast<uint8_t>(i + 1), CreditColour, 0, Kit.screenCredits[i]);
}

Palette SavedPalette{};

void ShowTitle() {
    MeltScreen();
    DrawScreenImage(1, TitleTopRow, TitleImage);
    FadeIn(0);
    BiosWait(TitleHoldUnits);
    FadeOut(0);
    ClearToBackground(0);
}

ProgramOutcome RunApplicationGenerator() {
    ProgramOutcome outcome;
    Text written;
    try {
        InitScreen();
        ReadPalette(SavedPalette);
        SaveBasePalette();
        LoadCustomGlyphs();
        ShowTitle();
        written = ConductInterview();
        ShowClosing();
        ShowCredits();
    } catch (platform::ProgramEnding& ended) {
        static_cast<platform::Ending&>(outcome) = std::move(ended.ending);
        // The program's one failure is its application file's.
        outcome.fileError = ApplicationFileError(outcome.report);
    }
    // A file written counts however the run then ended.
    if (outcome.fileName.empty()) outcome.fileName = written.View();
    outcome.handle = Question(HandleRecord).answer;
    return outcome;
}

}  // namespace appgen
