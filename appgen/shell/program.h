// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "appgen/screen/palette.h"
#include "appgen/screen/text.h"
#include "platform/exit.h"

namespace appgen {

extern Palette SavedPalette;

// How the program ended: the run's ending (for the display's Finish) and what a record of the session
// (a door's log) wants besides.
struct ProgramOutcome : platform::Ending {
    Text fileError;  // why writing the application file failed; empty: it did not
    Text handle;     // as typed, or as the board gave it
};

void ShowTitle();
// The closing picture with the kit's lines; the credits' rows (both as the end of a run shows them).
void ShowClosingPicture();
void ShowCreditLines();
// The ApplicationGenerator from start-up to the credits (status 0), or to where it was ended
// (EndProgram): a signal, a lost connection, a session's limit, a file error.
ProgramOutcome RunApplicationGenerator();

}  // namespace appgen
