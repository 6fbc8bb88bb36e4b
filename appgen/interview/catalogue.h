// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The question catalogue: every answer field of every page, where it lies, how long it may be, the
// wording it is reported under, and the answer.
#include <array>
#include <cstdint>

#include "appgen/screen/text.h"
#include "appgen/shell/images.h"

namespace appgen {

struct QuestionRecord {
    uint8_t column;
    uint8_t row;
    uint8_t maxLength;
    Text question;  // at most 80 characters; empty on continuation lines
    Text answer;
};

inline constexpr int QuestionCount = 59;
inline constexpr int HandleRecord = 46;

// Records 1-59 at [0]-[58]; use Question(i) for 1-based access.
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

inline constexpr int PageCount = 9;
extern const std::array<PageInfo, PageCount> Pages;  // artist .. distribution, general info, essay
const PageInfo& PositionPage(int position);          // 1-7
const PageInfo& GeneralInfoPage();
const PageInfo& EssayPage();

// Every answer empty again, as at program start.
void ResetCatalogue();

}  // namespace appgen
