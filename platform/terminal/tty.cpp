// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::terminal {

Tty::~Tty() {
    LeaveRaw();
    if (in_ >= 0) close(in_);
}

bool Tty::Open(std::string& error) {
    in_ = out_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    tty_ = true;
    if (in_ < 0 || !isatty(in_)) {
        error = "the terminal display needs a terminal (no controlling terminal)";
        return false;
    }
    if (tcgetattr(in_, &saved_) != 0) {
        error = "cannot read the terminal settings";
        return false;
    }
    haveSaved_ = true;
    return true;
}

bool Tty::EnterRaw() {
    if (!haveSaved_) return false;
    termios raw = saved_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_, TCSANOW, &raw) != 0) return false;
    raw_ = true;
    return true;
}

void Tty::LeaveRaw() {
    if (!raw_) return;
    tcsetattr(in_, TCSADRAIN, &saved_);
    raw_ = false;
}

}  // namespace platform::terminal
