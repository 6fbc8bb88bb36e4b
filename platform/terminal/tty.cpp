// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::terminal {

Tty::~Tty() {
    LeaveRaw();
    if (fd_ >= 0) close(fd_);
}

bool Tty::Open(std::string& error) {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || !isatty(fd_)) {
        error = "the terminal display needs a terminal (no controlling terminal)";
        return false;
    }
    if (tcgetattr(fd_, &saved_) != 0) {
        error = "cannot read the terminal settings";
        return false;
    }
    haveSaved_ = true;
    return true;
}

bool Tty::Size(int& columns, int& rows) const {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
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
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
    raw_ = true;
    return true;
}

void Tty::LeaveRaw() {
    if (!raw_) return;
    tcsetattr(fd_, TCSADRAIN, &saved_);
    raw_ = false;
}

void Tty::Write(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

ReadResult Tty::Read(std::string& out) const {
    pollfd p{fd_, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return ReadResult::Ended;
    if (ready == 0) return ReadResult::Nothing;
    if (!(p.revents & POLLIN)) return ReadResult::Ended;  // hang-up or error with nothing to read
    char buffer[256];
    ssize_t n;
    do {
        n = read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return ReadResult::Nothing;
    if (n <= 0) return ReadResult::Ended;
    out.append(buffer, static_cast<size_t>(n));
    return ReadResult::Data;
}

}  // namespace platform::terminal
