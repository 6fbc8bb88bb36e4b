// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A ProTracker module in memory (31 instruments, 4 channels, "M.K.") and its file bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modgen {

inline constexpr int Channels = 4;
inline constexpr int Rows = 64;
inline constexpr int Instruments = 31;

struct Instrument {
    std::string name;
    std::vector<int8_t> data;  // an even number of bytes
    uint8_t volume = 64;       // 0-64
    std::size_t loopStart = 0;
    std::size_t loopLength = 0;  // 0: no loop
};

struct Cell {
    uint8_t instrument = 0;  // 1-31, 0 none
    uint16_t period = 0;     // 0 none
    uint8_t effect = 0;
    uint8_t param = 0;
};

using Pattern = std::array<std::array<Cell, Channels>, Rows>;

struct Module {
    std::string title;
    std::array<Instrument, Instruments> instruments;
    std::vector<Pattern> patterns;
    std::vector<uint8_t> order;
    uint8_t restart = 127;
};

// The ProTracker period of a note: 0 is C-1, 35 is B-3 (finetune 0).
uint16_t Period(int note);
// A note written as in a tracker, "C-2", "F#1"; -1 when it is no note.
int NoteNumber(const char* text);

std::vector<uint8_t> WriteModule(const Module& module);

}  // namespace modgen
