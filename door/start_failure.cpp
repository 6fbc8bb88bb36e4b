// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/start_failure.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "door/telnet_filter.h"

namespace door {

namespace {

void WriteAll(int fd, const std::string& bytes) {
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

void ShowStartFailure(int inputFd, int outputFd, bool telnet, const std::string& message, int waitMs) {
    TelnetFilter filter;
    const std::string line = message + "\r\n";
    if (telnet) {
        filter.Send({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
        WriteAll(outputFd, filter.TakeOutput());
    } else {
        WriteAll(outputFd, line);
    }
    // A terminal in line mode would hand over a key only with Enter.
    termios found{};
    const bool terminal = ::tcgetattr(inputFd, &found) == 0;
    if (terminal) {
        termios keys = found;
        keys.c_lflag &= ~(ICANON | ECHO);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        ::tcsetattr(inputFd, TCSANOW, &keys);
    }
    const long long deadline = NowMs() + waitMs;
    for (long long left; (left = deadline - NowMs()) > 0;) {
        pollfd input{inputFd, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        uint8_t bytes[256];
        const ssize_t n = ::read(inputFd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        if (!telnet) break;
        // Telnet negotiation is no key.
        std::string typed;
        filter.Receive({bytes, static_cast<size_t>(n)}, typed);
        WriteAll(outputFd, filter.TakeOutput());
        if (!typed.empty()) break;
    }
    if (terminal) ::tcsetattr(inputFd, TCSANOW, &found);
}

}  // namespace door
