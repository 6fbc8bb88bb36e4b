// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The controlling terminal as a connection: opening it, and the tty-only line settings (raw mode and
// back). Window-size and job-control signals are in signals.h.
#include <termios.h>

#include <string>

#include "platform/terminal/connection.h"

namespace platform::terminal {

class Tty final : public Connection {
  public:
    Tty() = default;
    ~Tty() override;

    // Opens /dev/tty; false with a message when there is no controlling terminal.
    bool Open(std::string& error);

    // Raw mode: no echo, no line editing, no signal keys (Ctrl-C arrives as byte 3), no flow control.
    // The settings found on the first call are kept and put back by LeaveRaw.
    bool EnterRaw();
    void LeaveRaw();
    const termios& saved() const { return saved_; }

  private:
    bool haveSaved_ = false;
    bool raw_ = false;
    termios saved_{};
};

}  // namespace platform::terminal
