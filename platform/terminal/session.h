// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What differs between the terminals a terminal display runs on: how the terminal is taken over and
// given back, what else wakes a wait (signals, a slow link), when output may go, the limits and the
// end. The controlling tty has one session (tty_session.h), a BBS door another.
#include <poll.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/display_support.h"
#include "platform/pc.h"

namespace platform::terminal {

class TerminalWriter;

// Exit statuses of the ways the terminal ends the program itself.
inline constexpr int InputEndedStatus = 1;

using SessionEnd = DisplayEnd;

// Something the session noticed since the last look (a signal, the far end's new size).
struct SessionEvent {
    enum class Kind { None, Resized, Suspend, End } kind = Kind::None;
    int status = 0;  // End: the exit status
};

struct SessionCheck {
    std::string banner;    // a warning over the page's bottom row; empty: none
    bool resized = false;  // the far end reported a new size
    bool end = false;
    SessionEnd how = SessionEnd::Finished;
    std::string message;  // why it ends, for the user
};

class Session {
  public:
    virtual ~Session() = default;

    // Takes the terminal over (again after a stop); the probe may already have done the screen's part.
    virtual void Enter(const TerminalWriter& writer, bool onAlternateScreen) = 0;
    // Gives the terminal back. reprint: the last page, to stay readable where the user continues.
    virtual void Leave(TerminalWriter& writer, const Pc* reprint) = 0;

    // The next signal or size report noted (None: nothing more).
    virtual SessionEvent Next() = 0;
    // The limits: a warning to show, or the end.
    virtual SessionCheck Check(int64_t nowNs) = 0;
    // Whether Ctrl-Z stops the program (job control).
    virtual bool HasJobControl() const = 0;
    // Stops the process until it is continued; the terminal has been given back.
    virtual void Stop() = 0;

    // How the input's end came about (the far end gone, or taken as gone).
    virtual SessionEnd InputEnd() const { return SessionEnd::ConnectionLost; }
    // True while the input is not to be read (a caller sending nothing but protocol is read slowly).
    virtual bool InputPaused(int64_t /*nowNs*/) const { return false; }
    // What a wait watches besides the input: fds gets descriptors (-1: none), wakeNs may come sooner.
    virtual void AddWaits(int64_t nowNs, std::array<pollfd, 2>& fds, int64_t& wakeNs) = 0;
    // Whether a frame may go out now; false while a slow link still holds earlier output (the frame is
    // skipped, and the screen as it is then goes out once there is room).
    virtual bool MayWrite() = 0;
    // Sends what waits, blocking at most timeoutMs.
    virtual void Drain(int timeoutMs) = 0;

    // Bytes before a frame of pc (glyphs the far end loads), and how the writer shows them.
    virtual void BeforeFrame(const Pc& pc, TerminalWriter& writer, std::string& out) = 0;
    // Takes replies meant for the session out of input (a reply that may still grow is held back).
    virtual void TakeReplies(std::string& input) = 0;
    virtual void KeyTyped(int64_t nowNs) = 0;

    // Once, at the end, the terminal given back: the session may show line (a failure, why the limits
    // ended it) to the user, waits for it if it must, and lets go. True when line was shown.
    virtual bool Close(SessionEnd how, const char* line) = 0;
};

}  // namespace platform::terminal
