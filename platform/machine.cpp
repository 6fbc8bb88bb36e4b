// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

bool LoadStartPage(Pc& pc, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    TextPage page{};
    uint8_t cursor[2];
    const bool whole = std::fread(page.data(), 1, page.size(), f) == page.size();
    // The cursor follows the cells (column, row, 1-based): it stays where the launcher left it.
    const bool withCursor = whole && std::fread(cursor, 1, 2, f) == 2 && cursor[0] >= 1 &&
                            cursor[0] <= Columns && cursor[1] >= 1 && cursor[1] <= Rows;
    std::fclose(f);
    if (whole) pc.colourText = page;
    if (withCursor) {
        pc.cursor.column = static_cast<uint8_t>(cursor[0] - 1);
        pc.cursor.row = static_cast<uint8_t>(cursor[1] - 1);
    }
    return whole;
}

void StartMachine(Display& display) {
    Pc& pc = ThePc();
    pc.display = &display;
    ResetPc(pc);
    if (const char* path = std::getenv(StartPageVariable)) LoadStartPage(pc, path);
    display.Start(pc);
}

}  // namespace platform
