// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/frame_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vga.h"

namespace {

using platform::FrameMicroseconds;
using platform::FrameNs;

TEST(FrameClock, MomentsFallInTheFrameOfTheSeventyHertzPeriod) {
    constexpr int64_t Start = 5'000'000'000;
    struct Case {
        int64_t sinceStartNs;
        uint64_t frame;
    };
    const Case cases[] = {
        {-5000, 0},  // before the start: the first frame, next one a period after the start
        {0, 0},     {FrameNs - 1, 0}, {FrameNs, 1}, {1'000'000'000, 70}, {FrameNs * 1'000'000 + 1, 1'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceStartNs);
        const platform::FrameTime t = platform::FrameAt({Start}, Start + c.sinceStartNs);
        EXPECT_EQ(t.frame, c.frame);
        EXPECT_EQ(t.nextStartNs, Start + static_cast<int64_t>(c.frame + 1) * FrameNs);
        EXPECT_EQ(platform::FrameStartNs({Start}, c.frame + 1), t.nextStartNs);
        EXPECT_EQ(t.elapsedUs, static_cast<uint64_t>(std::max<int64_t>(c.sinceStartNs, 0) / 1000));
        // The next frame's start is in the next frame.
        EXPECT_EQ(platform::FrameAt({Start}, t.nextStartNs).frame, c.frame + 1);
    }
    EXPECT_EQ(FrameNs, int64_t{FrameMicroseconds} * 1000);
}

TEST(FrameClock, ShownFrameFollowsTheClockWithoutGoingBehindTheMachine) {
    platform::Pc pc;
    const platform::FrameClock clock{1'000'000};
    pc.frame = 3;
    EXPECT_EQ(platform::FrameToShow(pc, clock, clock.startNs + 10 * FrameNs), 10u);
    pc.frame = 12;  // a program retracing ahead of a slow host
    EXPECT_EQ(platform::FrameToShow(pc, clock, clock.startNs + 10 * FrameNs), 12u);
}

// Over two whole character periods: the next change is the first frame whose phases differ.
TEST(FrameClock, NextBlinkFrameIsTheFirstChangeOfEitherPhase) {
    for (uint64_t frame = 0; frame < 4 * platform::CharacterBlinkFrames; ++frame) {
        uint64_t change = frame + 1;
        while (platform::BlinkPhases(change) == platform::BlinkPhases(frame)) ++change;
        EXPECT_EQ(platform::NextBlinkFrame(frame), change) << frame;
    }
}

}  // namespace
