// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The 70 Hz frame clock of a run. The machine starts it and hands it to the display with every
// presentation; whoever needs to know which frame a moment falls in (the machine's waits, a display
// blinking the last page) asks FrameAt, so that every part counts the same frames.
#include <cstdint>

#include "platform/pc.h"

namespace platform {

inline constexpr int64_t FrameNs = int64_t{FrameMicroseconds} * 1000;

// CLOCK_MONOTONIC in nanoseconds: the time base of the clock and of Display::Wait.
int64_t MonotonicNs();

// Frame n begins n frame periods after startNs (MonotonicNs).
struct FrameClock {
    int64_t startNs = 0;
};

struct FrameTime {
    uint64_t frame = 0;       // the frame the moment falls in (0 before the start)
    int64_t nextStartNs = 0;  // when the frame after it begins
    uint64_t elapsedUs = 0;   // time since the start
};
FrameTime FrameAt(FrameClock clock, int64_t nowNs);
// When frame begins.
int64_t FrameStartNs(FrameClock clock, uint64_t frame);

// The frame to draw pc in at nowNs: the clock's, or the machine's count should that be ahead of it.
// The blink runs on while the program sleeps or after it ended; pc.frame is left to the machine.
uint64_t FrameToShow(const Pc& pc, FrameClock clock, int64_t nowNs);

}  // namespace platform
