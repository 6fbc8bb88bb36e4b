// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The kit's preview for its group (vaskkit preview): one page as the interview draws it, without the
// title before it, each field marked with its number and its wording.
#include <string>

#include "appgen/shell/program.h"

namespace appgen {

// "general", "essay", "menu", "position N", "title", "closing" or "credits"; false for another.
bool KnownPreviewPage(const std::string& page);

// Draws the page, with a fault of the kit's newer files across its last row when there is one (the
// page is then the last sound kit's), and waits for a key.
void ShowPreview(const std::string& page, const std::string& fault = {});
// ShowPreview as the program's run: status 0, or how it was ended (a signal, a closed window).
ProgramOutcome RunPreview(const std::string& page, const std::string& fault);

}  // namespace appgen
