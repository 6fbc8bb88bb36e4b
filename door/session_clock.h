// SPDX-License-Identifier: GPL-2.0-or-later
// The session's two limits: the minutes the board left the applicant, and the inactivity limit. Each
// warns once before it ends the session; a key resets the inactivity clock. Time comes from the caller.
#pragma once
#include <cstdint>

namespace door {

enum class ClockEvent { None, TimeWarning, IdleWarning, TimeUp, IdleUp };

class SessionClock {
  public:
    // minutesLeft 0: no limit but the inactivity one.
    SessionClock(int64_t nowMs, int minutesLeft, int idleSeconds);

    void KeyPressed(int64_t nowMs);
    // What is due at nowMs: each warning once, then the end, which stays due.
    ClockEvent Check(int64_t nowMs);
    // Milliseconds until the next event is due (for a poll timeout); 0 when one is due now.
    int64_t MsUntilNext(int64_t nowMs) const;

    static constexpr int64_t TimeWarningMs = 60 * 1000;
    static constexpr int64_t IdleWarningMs = 30 * 1000;

  private:
    int64_t sessionEndMs_;  // < 0: none
    int64_t idleLimitMs_;
    int64_t lastKeyMs_;
    bool timeWarned_ = false;
    bool idleWarned_ = false;
};

}  // namespace door
