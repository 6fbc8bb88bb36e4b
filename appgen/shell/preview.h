// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The kit's preview for its group (vaskkit preview): one page as the interview draws it, without the
// title before it, each field marked with its number and its wording.
#include <string>

#include "appgen/shell/program.h"

namespace appgen {

// "general", "essay", "menu", "position N", "title", "closing" or "credits"; false for another.
bool KnownPreviewPage(const std::string& page);

// Where a fault lies on the screen (row and column from 1); 0 when it lies on no picture of the page.
struct FaultCell {
    int row = 0, column = 0;
};

// Draws the page and waits for a key. A fault of the kit's newer files (the page is then the last
// sound kit's) marks its cell, with the fault on the rows below it; one without a cell goes across
// the last row.
void ShowPreview(const std::string& page, const std::string& fault = {}, FaultCell at = {});
// ShowPreview as the program's run: status 0, or how it was ended (a signal, a closed window).
ProgramOutcome RunPreview(const std::string& page, const std::string& fault, FaultCell at = {});

}  // namespace appgen
