// SPDX-License-Identifier: GPL-2.0-or-later
// The order of the interview: general information (the handle is required), the essay, the
// position menu, then the application file named after the handle.
#include "appgen/interview/interview.h"

#include <array>

#include "appgen/interview/application_file.h"
#include "appgen/interview/catalogue.h"
#include "appgen/interview/pages.h"
#include "appgen/shell/effects.h"
#include "platform/cp437.h"
#include "platform/key_text.h"

namespace appgen {

namespace {

constexpr int FileStemLength = 8;
// The stem of a handle that leaves nothing for a name ("***").
constexpr char StemOfNoName[] = "NONAME";

// Characters a shell or a file manager reads as more than a name.
bool UnfitForName(uint8_t byte) {
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '*' || byte == '?' || byte == '[';
}

}  // namespace

PositionTable PositionEntries = InitialPositionEntries;
void (*HandleKept)(const Text& handle) = nullptr;

void RunPositionPage(uint8_t position) {
    const PageInfo& page = PositionPage(position);
    const PageOutcome outcome = RunQuestionPage(*page.image, page.firstQuestion, page.lastQuestion);
    PositionEntries[position - 1].applied = outcome == PageOutcome::Completed;
}

void RunPositionMenu() {
    for (uint8_t position; (position = ChoosePosition(PositionEntries)) != QuitPosition;) {
        RunPositionPage(position);
        SlideOutBelow(PageTopRow);
        ShowMenuImage();
        DrawMenuEntries(PositionEntries);
    }
}

Text TrimSpaces(const Text& text) {
    int first = 0;
    int end = text.Length();
    while (first < end && text[first] == ' ') ++first;
    while (end > first && text[end - 1] == ' ') --end;
    Text trimmed;
    for (int i = first; i < end; ++i) trimmed.Append(text[i]);
    return trimmed;
}

Text RemoveSpaces(const Text& text) {
    Text kept;
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] != ' ') kept.Append(text[i]);
    return kept;
}

std::string_view PlainLetters(uint8_t byte) {
    static constexpr auto Ascii = [] {
        std::array<char, 0x80> table{};
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i);
        return table;
    }();
    if (byte < 0x80) return {&Ascii[byte], 1};
    return platform::LatinBase(platform::Cp437ToUnicode[byte]);
}

// The same rule for every display: ASCII only, never hidden, never read as an option or a pattern.
Text ApplicationFileName(const Text& handle) {
    Text stem;
    for (int i = 0; i < handle.Length() && stem.Length() < FileStemLength; ++i)
        for (const char c : PlainLetters(handle[i])) {
            const auto byte = static_cast<uint8_t>(c);
            if (byte == ' ' || UnfitForName(byte)) continue;
            if (stem.Empty() && (byte == '.' || byte == '-')) continue;
            if (stem.Length() < FileStemLength) stem.Append(byte);
        }
    if (stem.Empty()) stem = Text(StemOfNoName);
    return stem + Text(".APP");
}

Text ConductInterview() {
    PrepareHighlight();
    ShowHeader();

    const PageInfo& general = GeneralInfoPage();
    PageOutcome outcome;
    do {
        outcome = RunQuestionPage(*general.image, general.firstQuestion, general.lastQuestion);
        DrainKeys();
        SlideOutBelow(PageTopRow);
    } while (outcome == PageOutcome::Completed && TrimSpaces(Question(HandleRecord).answer).Empty());
    if (outcome == PageOutcome::Abandoned) return {};
    if (HandleKept) HandleKept(Question(HandleRecord).answer);

    const PageInfo& essay = EssayPage();
    if (RunQuestionPage(*essay.image, essay.firstQuestion, essay.lastQuestion) == PageOutcome::Completed) {
        DrainKeys();
        SlideOutBelow(PageTopRow);
        ShowMenuImage();
        DrawMenuEntries(PositionEntries);
        RunPositionMenu();
    }

    return WriteApplicationFile(ApplicationFileName(Question(HandleRecord).answer), PositionEntries);
}

void ResetInterview() {
    ResetCatalogue();
    PositionEntries = InitialPositionEntries;
    ResetMenu();
}

}  // namespace appgen
