// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/preview.h"

#include <algorithm>
#include <utility>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/kit.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/screen/palette.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/glyphs.h"
#include "appgen/shell/images.h"
#include "appgen/shell/menu.h"
#include "appgen/shell/program.h"

namespace appgen {

namespace {

// Black on light grey: no colour the program cycles, and unlike any field the interview draws.
constexpr uint8_t MarkForeground = 0, MarkBackground = 7;
constexpr uint8_t MarkFill = 0xFA;
constexpr uint8_t FaultForeground = 15, FaultBackground = 4;  // white on red

int PositionOf(const std::string& page) {
    if (page.rfind("position ", 0) != 0 || page.size() != 10) return 0;
    const int position = page[9] - '0';
    return position >= 1 && position <= MenuEntryCount && PositionPage(position).image ? position : 0;
}

// Each field of the page over its cells: its number, then as much of its wording as fits.
void MarkFields(const PageInfo& page) {
    for (int i = page.firstQuestion; i <= page.lastQuestion; ++i) {
        const QuestionRecord& record = Question(i);
        Text mark(std::to_string(i).c_str());
        Text wording = record.question;
        if (!wording.Empty()) mark = mark + Text(" ") + wording;
        mark.Truncate(record.maxLength);
        mark.Append(RepeatChar(static_cast<uint8_t>(record.maxLength - mark.Length()), MarkFill));
        WriteText(record.column, record.row, MarkForeground, MarkBackground, mark);
    }
}

void ShowQuestionPage(const PageInfo& page) {
    DrawScreenImage(1, 1, HeaderImage);
    DrawScreenImage(1, PageTopRow, *page.image);
    MarkFields(page);
}

// The fault's cell in its colours, the character drawn there kept, and the fault in lines of 80
// right below it (above it when they do not fit below); without a cell, across the last row.
void ShowFault(const std::string& fault, FaultCell at) {
    constexpr std::size_t Width = 80;
    const int lines = static_cast<int>((fault.size() + Width - 1) / Width);
    const bool onPicture = at.row >= 1 && at.row <= 25 && at.column >= 1 && at.column <= 80;
    int first = 25;
    if (onPicture) {
        const uint8_t drawn =
            ScreenMemory()[ScreenOffset(static_cast<uint16_t>(at.column), static_cast<uint16_t>(at.row))];
        WriteText(static_cast<uint8_t>(at.column), static_cast<uint8_t>(at.row), FaultForeground,
                  FaultBackground, RepeatChar(1, drawn));
        first = at.row + lines <= 25 ? at.row + 1 : std::max(1, at.row - lines);
    }
    for (int i = 0; i < (onPicture ? lines : 1) && first + i <= 25; ++i) {
        Text line(fault.substr(static_cast<std::size_t>(i) * Width, Width).c_str());
        line.Append(RepeatChar(static_cast<uint8_t>(Width - line.Length()), ' '));
        WriteText(1, static_cast<uint8_t>(first + i), FaultForeground, FaultBackground, line);
    }
}

}  // namespace

bool KnownPreviewPage(const std::string& page) {
    return page == "general" || page == "essay" || page == "menu" || page == "title" || page == "closing" ||
           page == "credits" || PositionOf(page) != 0;
}

void ShowPreview(const std::string& page, const std::string& fault, FaultCell at) {
    InitScreen();
    ReadPalette(SavedPalette);
    SaveBasePalette();
    LoadCustomGlyphs();
    PrepareHighlight();
    HideCursor();
    if (page == "general") {
        ShowQuestionPage(GeneralInfoPage());
    } else if (page == "essay") {
        ShowQuestionPage(EssayPage());
    } else if (const int position = PositionOf(page)) {
        ShowQuestionPage(PositionPage(position));
    } else if (page == "menu") {
        DrawScreenImage(1, 1, HeaderImage);
        DrawScreenImage(1, PageTopRow, MenuImage);
        DrawMenuEntries(InitialPositionEntries);
    } else if (page == "title") {
        ClearScreen(0);
        DrawScreenImage(1, 7, TitleImage);
    } else if (page == "closing") {
        WritePalette(SavedPalette);  // the interview's own palette, as the end of a run has it
        ShowClosingPicture();
    } else if (page == "credits") {
        ClearScreen(0);
        ShowCreditLines();
    }
    if (!fault.empty()) ShowFault(fault, at);
    ReadKeyCode();
}

ProgramOutcome RunPreview(const std::string& page, const std::string& fault, FaultCell at) {
    ProgramOutcome outcome;
    try {
        ShowPreview(page, fault, at);
    } catch (platform::ProgramEnding& ended) {
        static_cast<platform::Ending&>(outcome) = std::move(ended.ending);
    }
    return outcome;
}

}  // namespace appgen
