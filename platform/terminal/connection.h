// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The byte stream a terminal display talks over: an input and an output descriptor, whether they are
// a terminal, and the far end's size when known. The controlling tty is one connection; a socket or
// a board's standard streams are others.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::terminal {

enum class ReadResult { Data, Nothing, Ended };

class Connection {
  public:
    Connection() = default;
    Connection(int in, int out, bool isTty) : in_(in), out_(out), tty_(isTty) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    int fd() const { return in_; }  // the input descriptor, for poll
    int out() const { return out_; }
    bool isTty() const { return tty_; }

    // The far end's size in cells: a tty's window size, else what SetSize last gave (0x0: unknown).
    bool Size(int& columns, int& rows) const;
    void SetSize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
    }

    // Writes all bytes; gives up quietly when the other end has gone.
    virtual void Write(std::string_view bytes);
    // Appends what is waiting without blocking. Ended: end of input or a read error.
    virtual ReadResult Read(std::string& out);
    // Until when (MonotonicNs) Read takes nothing however much waits; 0: not paused.
    virtual int64_t InputPausedUntil() const { return 0; }

  protected:
    int in_ = -1;
    int out_ = -1;
    bool tty_ = false;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace platform::terminal
