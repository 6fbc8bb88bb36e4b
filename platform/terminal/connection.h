// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The byte stream a terminal display talks over: an input and an output descriptor, whether they are
// a terminal, the far end's size when known, and when output may go. The controlling tty is one
// connection; a socket or a board's standard streams are others.
#include <poll.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/exit.h"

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
    // Why Read said Ended: the far end gone, or taken as gone.
    virtual DisplayEnd EndReason() const { return DisplayEnd::ConnectionLost; }

    // Flow control. A tty takes each write whole and is read whenever it has input; a connection whose
    // writes never block holds what the far end cannot take yet, and may hold back reading a caller
    // that misbehaves.
    // Until when (MonotonicNs) Read takes nothing however much waits; 0: not paused.
    virtual int64_t InputPausedUntil() const { return 0; }
    // Whether a frame may go out now; false while earlier output still waits (the frame is skipped,
    // and the screen as it is then goes out once there is room).
    virtual bool MayWrite() { return true; }
    // Sends what waits without blocking.
    virtual void Flush() {}
    // Sends what waits, blocking at most timeoutMs.
    virtual void Drain(int /*timeoutMs*/) {}
    // What a wait watches for the output: out gets a descriptor to wait on for room (-1: none), and
    // wakeNs may come sooner to look again.
    virtual void AddOutputWait(int64_t /*nowNs*/, pollfd& /*out*/, int64_t& /*wakeNs*/) const {}
    // What a wait watches for the input: in gets the descriptor unless the input is paused, and wakeNs
    // then comes by the pause's end.
    void AddInputWait(int64_t nowNs, pollfd& in, int64_t& wakeNs) const;

  protected:
    int in_ = -1;
    int out_ = -1;
    bool tty_ = false;
    int columns_ = 0;
    int rows_ = 0;
};

// Waits until one of fds is ready, a signal comes, or deadlineNs (MonotonicNs) has come; returns
// ppoll's count (0 at the deadline, negative when interrupted).
int PollUntil(std::span<pollfd> fds, int64_t deadlineNs);

}  // namespace platform::terminal
