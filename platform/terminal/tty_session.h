// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The controlling terminal's session: raw mode, the signal handlers and job control, the alternate
// screen, and the last page reprinted on the main screen at the end.
#include "platform/terminal/session.h"
#include "platform/terminal/tty.h"

namespace platform::terminal {

class TtySession final : public Session {
  public:
    explicit TtySession(Tty& tty) : tty_(tty) {}
    ~TtySession() override;

    void Enter(const TerminalWriter& writer, bool onAlternateScreen) override;
    void Leave(TerminalWriter& writer, const Pc* reprint) override;
    SessionEvent Next() override;
    void AddWaits(int64_t nowNs, pollfd& fd, int64_t& wakeNs) override;
    bool HasJobControl() const override { return true; }
    void Stop() override;
    bool Close(SessionEnd how, const char* line) override;

  private:
    Tty& tty_;
};

}  // namespace platform::terminal
