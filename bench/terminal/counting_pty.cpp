// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/terminal/counting_pty.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace vaskbench {

namespace {

// Written after a frame to find its end on the far side; an APC string no writer here produces.
constexpr std::string_view Marker = "\x1b_vask-frame-end\x1b\\";

}  // namespace

CountingPty::CountingPty(bool raw) {
    winsize size{25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        std::exit(2);
    }
    if (raw) {
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    reader_ = std::thread([this] { Drain(); });
}

CountingPty::~CountingPty() {
    close(slave_);  // the reader then sees the end
    reader_.join();
    close(master_);
}

void CountingPty::Drain() {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        std::lock_guard lock(mutex_);
        if (n <= 0) {
            closed_ = true;
            arrived_.notify_all();
            return;
        }
        received_.append(buffer, static_cast<size_t>(n));
        arrived_.notify_all();
    }
}

std::string CountingPty::Take() {
    for (size_t done = 0; done < Marker.size();) {
        const ssize_t n = write(slave_, Marker.data() + done, Marker.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    std::unique_lock lock(mutex_);
    size_t at = std::string::npos;
    arrived_.wait(lock, [&] { return closed_ || (at = received_.find(Marker)) != std::string::npos; });
    if (at == std::string::npos) return std::exchange(received_, {});
    std::string frame = received_.substr(0, at);
    received_.erase(0, at + Marker.size());
    return frame;
}

}  // namespace vaskbench
