// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The controlling terminal: opening it, raw mode and back, its size, reading and writing bytes.
#include <termios.h>

#include <string>
#include <string_view>

namespace platform::terminal {

enum class ReadResult { Data, Nothing, Ended };

class Tty {
  public:
    Tty() = default;
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;
    ~Tty();

    // Opens /dev/tty; false with a message when there is no controlling terminal.
    bool Open(std::string& error);
    int fd() const { return fd_; }
    bool Size(int& columns, int& rows) const;

    // Raw mode: no echo, no line editing, no signal keys (Ctrl-C arrives as byte 3), no flow control.
    // The settings found on the first call are kept and put back by LeaveRaw.
    bool EnterRaw();
    void LeaveRaw();
    const termios& saved() const { return saved_; }

    // Writes all bytes; gives up quietly when the terminal has gone.
    void Write(std::string_view bytes) const;
    // Appends what is waiting without blocking. Ended: end of input or a read error.
    ReadResult Read(std::string& out) const;

  private:
    int fd_ = -1;
    bool haveSaved_ = false;
    bool raw_ = false;
    termios saved_{};
};

}  // namespace platform::terminal
