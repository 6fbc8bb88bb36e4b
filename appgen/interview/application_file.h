// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application file: CP437 bytes as held, CR LF on every line, box headers, question sections,
// notices for the positions not applied for, the upload list and the credits.
#include <cstdio>

#include "appgen/screen/text.h"
#include "appgen/shell/menu.h"

namespace appgen {

// Creates the file and writes it completely, or ends the program (EndProgram, with the report and,
// in a door, the numbered name that was made): the answers of the question
// catalogue, and a section or a notice for each of the positions 1-7 as `positions` records them.
// Returns the name written (a door's may be numbered).
Text WriteApplicationFile(const Text& fileName, const PositionTable& positions);
// Why the file failed, from the report the failure ended the program with (empty: none).
Text ApplicationFileError(std::string_view report);
void WriteBoxHeader(std::FILE* file, const Text& text);
void WriteQuestionSection(std::FILE* file, int firstQuestion, int lastQuestion, const Text& title);

}  // namespace appgen
