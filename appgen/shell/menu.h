// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The position menu: eight entries in a cyan panel, a colour-cycling highlight bar, marks on the
// positions applied for. It shows the entries it is given and returns the one chosen; the interview
// owns them.
#include <array>
#include <cstdint>

#include "appgen/screen/text.h"

namespace appgen {

struct PositionEntry {
    uint8_t column;
    uint8_t row;
    Text label;  // at most 30 characters, centred with blanks; characters 2 and length-1 are blanks
    bool applied;
};

struct HighlightRgb {
    uint8_t red, green, blue;
};
struct HighlightSteps {
    int8_t red, green, blue;
};

// The room of the menu: up to seven positions and QUIT.
inline constexpr int PositionCount = 8;
// The entries the kit gives: its positions, then QUIT (the last entry).
extern int MenuEntryCount;
extern uint8_t QuitPosition;

using PositionTable = std::array<PositionEntry, PositionCount>;  // numbered 1-8 at [0]-[7]
extern PositionTable InitialPositionEntries;                     // the kit's labels, nothing applied

extern uint8_t CurrentPosition;
extern bool MenuDone;
extern HighlightRgb HighlightColour;
extern HighlightSteps HighlightStep;

void PrepareHighlight();
void ShowHeader();
void ShowMenuImage();
// Writes the eight labels, an applied one with AppliedMark at both sides, the bar on CurrentPosition.
void DrawMenuEntries(const PositionTable& entries);
// The menu loop until Enter: returns the chosen entry (CurrentPosition), the menu slid out. On QUIT
// the screen has faded out and MenuDone is set; on a position the keys typed ahead are dropped.
uint8_t ChoosePosition(const PositionTable& entries);
void CycleHighlight();

// Back to the state at program start (tests run the program more than once).
void ResetMenu();

}  // namespace appgen
