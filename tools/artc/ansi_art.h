// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Interprets an ANSI art file (CP437 bytes, escape sequences, SAUCE record) as ANSI.SYS would draw
// it into an 80-column text screen, giving PC text-mode cells.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artc/sauce.h"

namespace artc {

inline constexpr int ArtWidth = 80;
// A cell that nothing writes is what a blank typed after SGR 0 gives, so an editor that drops
// trailing default blanks on saving does not change the picture.
inline constexpr uint8_t UnwrittenCharacter = 0x20;
inline constexpr uint8_t UnwrittenAttribute = 0x07;

struct Cell {
    uint8_t character;
    uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

struct Picture {
    int width = ArtWidth;
    int height = 0;
    std::vector<Cell> cells;  // row by row
    Sauce sauce;
    int drawnRows = 0;  // rows drawn on or begun by a line break: what the file itself shows
    const Cell& At(int column, int row) const { return cells[(row - 1) * width + (column - 1)]; }  // 1-based
};

// The message reads "<name>:<row>:<column>: <what>", the picture's row and column where the pen was.
class ArtError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws ArtError on anything outside the understood subset; never guesses. The height comes from
// SAUCE TInfo2 and must equal expectedHeight unless that is 0.
Picture CompileAnsiArt(const std::string& name, const std::vector<uint8_t>& bytes, int expectedHeight = 0);

// Reads the file at path and compiles it, naming it by path in errors.
Picture CompileAnsiArtFile(const std::string& path, int expectedHeight = 0);

// PC attribute byte of an ANSI colour state (ANSI colour numbers 0-7: black red green yellow blue
// magenta cyan white).
uint8_t PcAttribute(int foreground, int background, bool bold, bool blink, bool reverse);

}  // namespace artc
