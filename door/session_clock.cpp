// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/session_clock.h"

#include <algorithm>

namespace door {

SessionClock::SessionClock(int64_t nowMs, int minutesLeft, int idleSeconds)
    : sessionEndMs_(minutesLeft > 0 ? nowMs + int64_t{minutesLeft} * 60000 : -1),
      idleLimitMs_(int64_t{std::max(idleSeconds, 1)} * 1000),
      lastKeyMs_(nowMs) {}

void SessionClock::KeyPressed(int64_t nowMs) {
    lastKeyMs_ = std::max(lastKeyMs_, nowMs);
    idleWarned_ = false;
}

ClockEvent SessionClock::Check(int64_t nowMs) {
    const int64_t idleEnd = lastKeyMs_ + idleLimitMs_;
    if (sessionEndMs_ >= 0 && nowMs >= sessionEndMs_) return ClockEvent::TimeUp;
    if (nowMs >= idleEnd) return ClockEvent::IdleUp;
    if (sessionEndMs_ >= 0 && !timeWarned_ && nowMs >= sessionEndMs_ - TimeWarningMs) {
        timeWarned_ = true;
        return ClockEvent::TimeWarning;
    }
    if (!idleWarned_ && nowMs >= idleEnd - IdleWarningMs) {
        idleWarned_ = true;
        return ClockEvent::IdleWarning;
    }
    return ClockEvent::None;
}

int64_t SessionClock::MsUntilNext(int64_t nowMs) const {
    const int64_t idleEnd = lastKeyMs_ + idleLimitMs_;
    int64_t next = idleWarned_ ? idleEnd : idleEnd - IdleWarningMs;
    if (sessionEndMs_ >= 0)
        next = std::min(next, timeWarned_ ? sessionEndMs_ : sessionEndMs_ - TimeWarningMs);
    return std::max<int64_t>(next - nowMs, 0);
}

}  // namespace door
