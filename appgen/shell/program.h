// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "appgen/screen/palette.h"
#include "appgen/screen/text.h"
#include "platform/exit.h"

namespace appgen {

extern Palette SavedPalette;

// How the program ended, for whoever keeps a record of it (a door's log). Nothing here allocates.
struct ProgramOutcome {
    int status = 0;
    Text fileName;   // the application file written; empty: none
    Text fileError;  // why writing it failed; empty: it did not
    Text handle;     // as typed, or as the board gave it
};

// A program ended before its end (a signal, a lost connection, a session's limit, a file error),
// where the end unwinds: what it knew goes up with it.
struct ProgramEnded : platform::ProgramExit {
    ProgramOutcome outcome;
};

void ShowTitle();
// The closing picture with the kit's lines; the credits' rows (both as the end of a run shows them).
void ShowClosingPicture();
void ShowCreditLines();
// The ApplicationGenerator from start-up to the credits; the status is 0.
ProgramOutcome RunApplicationGenerator();

}  // namespace appgen
