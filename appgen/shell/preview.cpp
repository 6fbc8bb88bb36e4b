// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/preview.h"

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

}  // namespace

bool KnownPreviewPage(const std::string& page) {
    return page == "general" || page == "essay" || page == "menu" || page == "title" || page == "closing" ||
           page == "credits" || PositionOf(page) != 0;
}

void ShowPreview(const std::string& page, const std::string& fault) {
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
    if (!fault.empty()) {
        Text line(fault.substr(0, 80).c_str());
        line.Append(RepeatChar(static_cast<uint8_t>(80 - line.Length()), ' '));
        WriteText(1, 25, FaultForeground, FaultBackground, line);
    }
    ReadKeyCode();
}

ProgramOutcome RunPreview(const std::string& page, const std::string& fault) {
    ProgramOutcome outcome;
    try {
        ShowPreview(page, fault);
    } catch (platform::ProgramEnding& ended) {
        static_cast<platform::Ending&>(outcome) = std::move(ended.ending);
    }
    return outcome;
}

}  // namespace appgen
