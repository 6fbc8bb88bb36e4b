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

// Where vaskkit leaves a newer kit while the page is up: the compiled kit, and a state file replaced
// whole on each save ("serial", page, "row:column" and the fault, a line each). None: no state.
struct PreviewSource {
    std::string kit, state;
};

// Draws the page and waits for a key. A fault of the kit's newer files (the page is then the last
// sound kit's) marks its cell, with the fault on the rows below it; one without a cell goes across
// the last row. Whenever the source's state changes, the kit is read again and the page it names
// drawn in its place.
void ShowPreview(const std::string& page, const std::string& fault = {}, FaultCell at = {},
                 const PreviewSource& source = {});
// ShowPreview as the program's run: status 0, or how it was ended (a signal, a closed window).
ProgramOutcome RunPreview(const std::string& page, const std::string& fault, FaultCell at = {},
                          const PreviewSource& source = {});

}  // namespace appgen
