// SPDX-License-Identifier: GPL-2.0-or-later
// A telnet peer for testing the test client: the door's telnet filter on standard input and output.
// It negotiates, draws a CP437 screen (box corners, the byte 0xFF) and shows on it what it heard: the
// window size, the terminal type and the key bytes in hex. It ends, with status 0, when the client
// goes away (end of input, or a write to a closed connection).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "door/telnet_filter.h"

namespace {

bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void Show(door::TelnetFilter& filter, const std::string& text) {
    filter.Send({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    door::TelnetFilter filter;
    filter.Start();
    Show(filter, "\x1b[2J\x1b[1;1H\xc9\xcd\xbb door \xff end\x1b[2;1H\xc8\xcd\xbc");
    std::string keys;
    for (;;) {
        if (!WriteAll(filter.TakeOutput())) return 0;
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        const size_t before = keys.size();
        filter.Receive({reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n)}, keys);
        for (const door::TelnetEvent& event : filter.TakeEvents()) {
            if (event.kind == door::TelnetEvent::Kind::WindowSize)
                Show(filter, "\x1b[3;1H\x1b[Ksize " + std::to_string(event.columns) + "x" +
                                 std::to_string(event.rows));
            else
                Show(filter, "\x1b[4;1H\x1b[Ktype " + event.terminalType);
        }
        if (keys.size() != before) {
            std::string hex = "\x1b[5;1H\x1b[Kkeys";
            for (unsigned char c : keys) {
                char digits[4];
                std::snprintf(digits, sizeof digits, " %02x", c);
                hex += digits;
            }
            Show(filter, hex);
        }
    }
}
