// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The peer of the terminal writer in the figures: ncurses presenting the same pages, as a developer
// would drive it (the whole page into a window, wnoutrefresh and doupdate per frame, the 16 VGA
// colours as the terminal's palette through init_color), into a pseudo-terminal read by libvterm.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/terminal/counting_pty.h"
#include "platform/pc.h"
#include "platform/terminal/colours.h"
#include "tests/terminal/vterm_screen.h"

typedef struct screen SCREEN;

namespace vaskbench {

class NcursesReplay {
  public:
    NcursesReplay();
    ~NcursesReplay();
    NcursesReplay(const NcursesReplay&) = delete;
    NcursesReplay& operator=(const NcursesReplay&) = delete;

    // Presents the machine's page; returns the bytes the terminal got and the CPU the thread spent,
    // in all and in wnoutrefresh and doupdate alone.
    std::string Present(const platform::Pc& pc, bool blinkVisible, int64_t& cpuNs, int64_t& updateNs);
    // Empty when the terminal shows what the VGA shows of pc, else where it differs.
    std::string Mismatch(const platform::Pc& pc, bool blinkVisible) const;
    // Bytes ncurses sent while starting, before the first frame.
    uint64_t setupBytes() const { return setupBytes_; }

  private:
    CountingPty pty_{false};
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
    vasktest::VtermScreen term_{80, 25};
    std::array<platform::terminal::Rgb, 16> palette_{};
    bool paletteKnown_ = false;
    int cursorVisible_ = -1, cursorStyle_ = -1;
    uint64_t setupBytes_ = 0;
};

}  // namespace vaskbench
