// SPDX-License-Identifier: GPL-2.0-or-later
// The order of the interview: general information (the handle is required), the essay, the
// position menu, then the application file named after the handle.
#include "appgen/interview/interview.h"

#include "appgen/interview/application_file.h"
#include "appgen/interview/catalogue.h"
#include "appgen/interview/pages.h"
#include "appgen/shell/effects.h"

namespace appgen {

namespace {

constexpr int FileStemLength = 8;

}  // namespace

PositionTable PositionEntries = InitialPositionEntries;

void RunPositionPage() {
    const PageInfo& page = PositionPage(CurrentPosition);
    const PageOutcome outcome = RunQuestionPage(*page.image, page.firstQuestion, page.lastQuestion);
    PositionEntries[CurrentPosition - 1].applied = outcome == PageOutcome::Completed;
}

void RunPositionMenu() {
    while (ChoosePosition(PositionEntries) != QuitPosition) {
        RunPositionPage();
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

Text ApplicationFileName(const Text& handle) {
    Text name = RemoveSpaces(handle);
    name.Truncate(FileStemLength);
    return name + Text(".APP");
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
