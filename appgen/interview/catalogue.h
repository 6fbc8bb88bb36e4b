// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The question catalogue: every answer field of every page, where it lies, how long it may be, the
// wording it is reported under, and the answer.
#include <array>
#include <cstdint>

#include "appgen/screen/text.h"
#include "appgen/shell/images.h"
#include "formats/kit_layout.h"

namespace appgen {

struct QuestionRecord {
    uint8_t column;
    uint8_t row;
    uint8_t maxLength;
    Text question;  // at most 80 characters; empty on continuation lines
    Text answer;
};

// The room of the catalogue; the kit fills records 1 to QuestionTotal, the rest stay empty.
inline constexpr int QuestionCount = formats::KitMaxQuestions;
extern int QuestionTotal;
// The first field of the general-information page.
extern int HandleRecord;

// Records 1-QuestionCount at [0]-[QuestionCount-1]; use Question(i) for 1-based access.
extern std::array<QuestionRecord, QuestionCount> QuestionCatalogue;
inline QuestionRecord& Question(int number) {
    return QuestionCatalogue[number - 1];
}

struct PageInfo {
    const ScreenImage* image;
    uint8_t firstQuestion;
    uint8_t lastQuestion;
    uint8_t position;  // 1-7 for the position pages, 0 for general information and essay
};

// The positions' pages from [0] (as many as the kit has positions), general info at [7], essay at [8].
inline constexpr int PageCount = 9;
extern std::array<PageInfo, PageCount> Pages;
const PageInfo& PositionPage(int position);  // 1 to the number of positions
const PageInfo& GeneralInfoPage();
const PageInfo& EssayPage();

// Every answer empty again, as at program start (the kit's questions stay).
void ResetCatalogue();

}  // namespace appgen
