// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The interview: its order, and what the applicant answered (the question catalogue) and applied for
// (the position entries), which the menu shows and the application file is written from.
#include <string_view>

#include "appgen/screen/text.h"
#include "appgen/shell/menu.h"

namespace appgen {

// The positions and whether each was applied for; the menu shows them, the file writer reads them.
extern PositionTable PositionEntries;

// Told the handle once the general-information page is done with one (a door's note of who it is).
extern void (*HandleKept)(const Text& handle);

// The interview to its end; returns the name of the application file written (empty: abandoned).
Text ConductInterview();
// The position menu until QUIT; each position chosen runs its page and the menu comes back.
void RunPositionMenu();
// Runs the page of a position (1-7) and records in its entry whether the applicant applied.
void RunPositionPage(uint8_t position);

Text TrimSpaces(const Text& text);
Text RemoveSpaces(const Text& text);
// The plain ASCII a code page 437 byte stands for: itself below 0x80, a Latin letter's base letters
// ("e" for 0x82, "ss" for 0xE1), nothing for the rest.
std::string_view PlainLetters(uint8_t byte);
// The handle's plain letters without blanks, control bytes, '/', '*', '?' and '[', and without '.' or
// '-' in front, cut to 8 characters, then ".APP" ("NONAME.APP" when nothing is left).
Text ApplicationFileName(const Text& handle);

// Everything the interview and its menu hold back to the state at program start: the answers, the
// positions applied for, the bar and the highlight (tests run the program more than once).
void ResetInterview();

}  // namespace appgen
