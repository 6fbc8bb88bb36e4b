// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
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
#include "platform/pc.h"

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

// The text page before the first drawing.
std::array<uint8_t, 80 * 25 * 2> BlankPage{};

// One page of the kit now in the tables, from the machine's start colours and a blank page.
void DrawPage(const std::string& page, const std::string& fault, FaultCell at) {
    WritePalette(SavedPalette);
    SaveBasePalette();
    PrepareHighlight();
    std::memcpy(ScreenMemory(), BlankPage.data(), BlankPage.size());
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
}

// A save shows within a few of these (vaskkit compiles the kit in well under a tenth of a second).
constexpr uint32_t StatePollMs = 25;

// A second room for the kit: the tables point into the room of the kit they hold, so a newer kit is
// read into the other one.
uint8_t SpareRoom[formats::KitMaxBytes];

// The state file of vaskkit's live preview, looked at (its identity, then its text) between waits.
class StateWatch {
  public:
    explicit StateWatch(const PreviewSource& source) : source_(source) {}

    bool Changed() {
        struct stat now {};
        if (stat(source_.state.c_str(), &now) != 0) return false;
        const std::array<long long, 4> identity = {static_cast<long long>(now.st_ino),
                                                   static_cast<long long>(now.st_size), now.st_mtim.tv_sec,
                                                   now.st_mtim.tv_nsec};
        if (identity == identity_) return false;
        identity_ = identity;
        std::FILE* file = std::fopen(source_.state.c_str(), "rbe");
        if (!file) return false;
        std::string text;
        char chunk[512];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
        std::fclose(file);
        if (text == text_) return false;
        text_ = std::move(text);
        return true;
    }

    // The kit read again and the state's page drawn with its fault; a kit that cannot be loaded keeps
    // the last one and says why across the last row.
    void Apply() {
        std::string lines[3];  // the serial, the page, the cell; the fault after them
        size_t at = 0;
        for (std::string& line : lines) {
            const size_t end = std::min(text_.find('\n', at), text_.size());
            line = text_.substr(at, end - at);
            at = std::min(end + 1, text_.size());
        }
        std::string fault = text_.substr(at);
        while (!fault.empty() && fault.back() == '\n') fault.pop_back();
        const char* why = nullptr;
        uint8_t* room = inUse_ == SpareRoom ? KitRoom() : SpareRoom;
        if (LoadKitFile(source_.kit.c_str(), room, why)) {
            inUse_ = room;
        } else if (fault.empty()) {
            fault = std::string("the kit to preview: ") + why;
        }
        FaultCell cell;
        if (std::sscanf(lines[2].c_str(), "%d:%d", &cell.row, &cell.column) != 2) cell = {};
        std::string page = lines[1];
        if (!KnownPreviewPage(page)) {
            // A position the kit no longer has: a blank page that says so.
            fault = "no page '" + page + "' in the kit" + (fault.empty() ? "" : "; " + fault);
            page = {};
            cell = {};
        }
        DrawPage(page, fault, cell);
    }

  private:
    const PreviewSource& source_;
    std::array<long long, 4> identity_{};
    std::string text_;
    uint8_t* inUse_ = KitRoom();
};

}  // namespace

bool KnownPreviewPage(const std::string& page) {
    return page == "general" || page == "essay" || page == "menu" || page == "title" || page == "closing" ||
           page == "credits" || PositionOf(page) != 0;
}

void ShowPreview(const std::string& page, const std::string& fault, FaultCell at,
                 const PreviewSource& source) {
    InitScreen();
    ReadPalette(SavedPalette);
    LoadCustomGlyphs();
    HideCursor();
    // The page as the machine started it: each drawing starts from it, as the first one does.
    std::memcpy(BlankPage.data(), ScreenMemory(), BlankPage.size());
    DrawPage(page, fault, at);
    if (source.state.empty()) {
        ReadKeyCode();
        return;
    }
    StateWatch watch{source};
    while (!KeyAvailable()) {
        platform::DelayMilliseconds(StatePollMs);
        if (watch.Changed()) watch.Apply();
    }
    ReadKeyCode();
}

ProgramOutcome RunPreview(const std::string& page, const std::string& fault, FaultCell at,
                          const PreviewSource& source) {
    ProgramOutcome outcome;
    try {
        ShowPreview(page, fault, at, source);
    } catch (platform::ProgramEnding& ended) {
        static_cast<platform::Ending&>(outcome) = std::move(ended.ending);
    }
    return outcome;
}

}  // namespace appgen
