// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

bool LoadStartPage(Pc& pc, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    TextPage page{};
    const bool whole = std::fread(page.data(), 1, page.size(), f) == page.size();
    std::fclose(f);
    if (whole) pc.colourText = page;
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
