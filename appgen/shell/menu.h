// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The position menu: eight entries in a cyan panel, a colour-cycling highlight bar, marks on the
// positions applied for.
#include <array>
#include <cstdint>

#include "appgen/screen/text.h"

namespace appgen {

struct PositionEntry {
    uint8_t column;
    uint8_t row;
    Text label;  // at most 30 characters; characters 2 and length-1 hold blanks or AppliedMark
    bool applied;
};

struct HighlightRgb {
    uint8_t red, green, blue;
};
struct HighlightSteps {
    int8_t red, green, blue;
};

inline constexpr int PositionCount = 8;  // seven positions and QUIT
inline constexpr int QuitPosition = 8;

extern std::array<PositionEntry, PositionCount> PositionEntries;  // numbered 1-8 at [0]-[7]
extern uint8_t CurrentPosition;
extern bool MenuDone;
extern HighlightRgb HighlightColour;
extern HighlightSteps HighlightStep;

void PrepareHighlight();
void ShowHeader();
void ShowMenuImage();
void DrawMenuEntries();
void RunPositionMenu();
void CycleHighlight();
void RunPositionPage();

// Back to the state at program start (tests run the program more than once).
void ResetMenu();

}  // namespace appgen
