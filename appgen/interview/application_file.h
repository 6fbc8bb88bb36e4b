// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application file: CP437 bytes as held, CR LF on every line, box headers, question sections,
// notices for the positions not applied for, the upload list and the credits.
#include <cstdio>

#include "appgen/screen/text.h"
#include "appgen/shell/menu.h"
#include "platform/exit.h"

namespace appgen {

// A failed application file ends the program with this, where the end unwinds: the name of the file
// that was made (a door's numbered name; empty when none was), and why it failed.
struct ApplicationFileFailure : platform::ProgramExit {
    Text fileName;
    Text reason;
};

// Creates the file and writes it completely, or ends the program: the answers of the question
// catalogue, and a section or a notice for each of the positions 1-7 as `positions` records them.
// Returns the name written (a door's may be numbered).
Text WriteApplicationFile(const Text& fileName, const PositionTable& positions);
void WriteBoxHeader(std::FILE* file, const Text& text);
void WriteQuestionSection(std::FILE* file, int firstQuestion, int lastQuestion, const Text& title);

}  // namespace appgen
