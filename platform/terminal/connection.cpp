// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/connection.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/frame_clock.h"

namespace platform::terminal {

bool Connection::Size(int& columns, int& rows) const {
    if (tty_) {
        winsize size{};
        if (ioctl(out_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
        columns = size.ws_col;
        rows = size.ws_row;
        return true;
    }
    if (columns_ <= 0 || rows_ <= 0) return false;
    columns = columns_;
    rows = rows_;
    return true;
}

void Connection::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(out_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

void Connection::AddInputWait(int64_t nowNs, pollfd& in, int64_t& wakeNs) const {
    const int64_t pausedUntil = InputPausedUntil();
    if (nowNs < pausedUntil) {
        in = {-1, POLLIN, 0};
        wakeNs = std::min(wakeNs, pausedUntil);
    } else {
        in = {in_, POLLIN, 0};
    }
}

int PollUntil(std::span<pollfd> fds, int64_t deadlineNs) {
    const int64_t left = std::max<int64_t>(deadlineNs - MonotonicNs(), 0);
    const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    return ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

ReadResult Connection::Read(std::string& out) {
    pollfd p{in_, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return ReadResult::Ended;
    if (ready == 0) return ReadResult::Nothing;
    if (!(p.revents & POLLIN)) return ReadResult::Ended;  // hang-up or error with nothing to read
    char buffer[4096];
    ssize_t n;
    do {
        n = read(in_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return ReadResult::Nothing;
    if (n <= 0) return ReadResult::Ended;
    out.append(buffer, static_cast<size_t>(n));
    return ReadResult::Data;
}

}  // namespace platform::terminal
