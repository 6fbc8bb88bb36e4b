// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A paste longer than the field being edited flows on into the lines under it that continue the same
// answer (an essay's lines), word by word with Enter between the lines, as a typist would go on. Read
// from the screen the program shows: the field it edits is painted in its editing colours.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace platform {

// The editing colours of the program's field editor: the answer white on cyan, empty cells light cyan
// on cyan; the dot it fills empty cells with.
inline constexpr uint8_t FieldTextAttribute = 0x3F, FieldFillAttribute = 0x3B, FieldDot = 0xFA;

// Room left, in characters, in the field at the cursor and in each line below that continues it;
// empty when the cursor is in no field.
std::vector<int> FieldLineRooms(const Pc& pc);

struct FlowedPaste {
    std::vector<uint16_t> words;
    size_t leftOut = 0;  // characters no line had room for
};
// The words of a paste as they go into lines of these rooms: whole words where they fit, runs of blanks
// and line breaks between lines as one Enter. What fits the field, or a field without lines under it, keeps
// the words as they are.
FlowedPaste FlowPaste(const std::vector<uint16_t>& words, const std::vector<int>& rooms);

}  // namespace platform
