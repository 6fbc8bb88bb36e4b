// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/paste_flow.h"

#include <algorithm>

#include "platform/keys.h"

namespace platform {

namespace {

uint8_t CharAt(const Pc& pc, int row, int column) {
    return pc.colourText[(row * Columns + column) * 2];
}
uint8_t AttributeAt(const Pc& pc, int row, int column) {
    return pc.colourText[(row * Columns + column) * 2 + 1];
}
bool Editing(const Pc& pc, int row, int column) {
    const uint8_t a = AttributeAt(pc, row, column);
    return a == FieldTextAttribute || a == FieldFillAttribute;
}
bool Alphanumeric(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The empty cells at the end of [from, to) on a row below the edited field, when that row continues
// it: no words of its own left of it (a question would be there), and dots where the field ends.
int ContinuedRoom(const Pc& pc, int row, int from, int to) {
    for (int column = 0; column < from; ++column) {
        if (Alphanumeric(CharAt(pc, row, column))) return -1;
    }
    if (CharAt(pc, row, to - 1) != FieldDot && CharAt(pc, row, from) != FieldDot) return -1;
    if (to < Columns && CharAt(pc, row, to) == FieldDot) return -1;  // a wider field
    int room = 0;
    for (int column = to - 1; column >= from && CharAt(pc, row, column) == FieldDot; --column) ++room;
    return room;
}

bool IsBlank(uint16_t word) {
    return word == keys::Space || word == keys::Char(' ');
}

}  // namespace

std::vector<int> FieldLineRooms(const Pc& pc) {
    const int row = pc.cursor.row;
    int column = pc.cursor.column;
    if (row >= Rows || column > Columns) return {};
    // After the last cell of a full field the cursor stands right of it.
    if (column == Columns || !Editing(pc, row, column)) --column;
    if (column < 0 || !Editing(pc, row, column)) return {};
    int from = column, to = column + 1;
    while (from > 0 && Editing(pc, row, from - 1)) --from;
    while (to < Columns && Editing(pc, row, to)) ++to;
    std::vector<int> rooms = {0};
    for (int c = from; c < to; ++c) rooms[0] += AttributeAt(pc, row, c) == FieldFillAttribute ? 1 : 0;
    for (int below = row + 1; below < Rows; ++below) {
        const int room = ContinuedRoom(pc, below, from, to);
        if (room < 0) break;
        rooms.push_back(room);
    }
    return rooms;
}

FlowedPaste FlowPaste(const std::vector<uint16_t>& words, const std::vector<int>& rooms) {
    FlowedPaste flowed;
    const bool breaks = std::find(words.begin(), words.end(), keys::Enter) != words.end();
    if (rooms.size() < 2 || (!breaks && words.size() <= static_cast<size_t>(rooms[0]))) {
        flowed.words = words;
        return flowed;
    }
    size_t line = 0;
    int used = 0;
    bool fresh = false;  // at the start of a line reached with Enter: blanks are not carried over
    bool blank = false;  // blanks came before the next word
    auto nextLine = [&]() {
        if (line + 1 >= rooms.size()) return false;
        flowed.words.push_back(keys::Enter);
        ++line;
        used = 0;
        fresh = true;
        return true;
    };
    auto put = [&](uint16_t word) {
        flowed.words.push_back(word);
        ++used;
    };
    size_t at = 0;
    bool stopped = false;
    while (at < words.size() && !stopped) {
        if (IsBlank(words[at])) {
            blank = true;
            ++at;
            continue;
        }
        if (words[at] == keys::Enter) {
            blank = false;
            ++at;
            stopped = !nextLine();
            continue;
        }
        size_t end = at;
        while (end < words.size() && !IsBlank(words[end]) && words[end] != keys::Enter) ++end;
        const size_t length = end - at;
        const int gap = blank && !fresh ? 1 : 0;
        const int free = rooms[line] - used;
        if (static_cast<int>(length) + gap <= free) {
            if (gap) put(keys::Char(' '));
            for (; at < end; ++at) put(words[at]);
        } else if (used == 0 && free > 0) {
            // A word longer than the line: as much as fits, the rest on the next.
            for (int i = 0; i < free; ++i) put(words[at++]);
            blank = false;
            stopped = !nextLine();
            continue;
        } else {
            stopped = !nextLine();
            continue;
        }
        blank = false;
        fresh = false;
    }
    for (; at < words.size(); ++at) flowed.leftOut += IsBlank(words[at]) || words[at] == keys::Enter ? 0 : 1;
    if (!stopped && blank && !fresh && used < rooms[line]) flowed.words.push_back(keys::Char(' '));
    return flowed;
}

}  // namespace platform
