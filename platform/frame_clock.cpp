// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/frame_clock.h"

#include <time.h>

#include <algorithm>

namespace platform {

int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

FrameTime FrameAt(FrameClock clock, int64_t nowNs) {
    const int64_t sinceNs = std::max<int64_t>(nowNs - clock.startNs, 0);
    const auto frame = static_cast<uint64_t>(sinceNs / FrameNs);
    return {frame, FrameStartNs(clock, frame + 1), static_cast<uint64_t>(sinceNs / 1000)};
}

int64_t FrameStartNs(FrameClock clock, uint64_t frame) {
    return clock.startNs + static_cast<int64_t>(frame) * FrameNs;
}

uint64_t FrameToShow(const Pc& pc, FrameClock clock, int64_t nowNs) {
    return std::max(pc.frame, FrameAt(clock, nowNs).frame);
}

}  // namespace platform
