// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What differs between the terminals a terminal display runs on: how the terminal is taken over and
// given back, what else wakes a wait (signals, the limits), the answers and glyphs of a client that
// has more than a terminal's, the limits with their banners, and the end. The controlling tty has one
// session (tty_session.h), a BBS door another. When output may go is the connection's.
#include <poll.h>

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
    // What a wait watches besides the connection: fd gets a descriptor (-1: none), wakeNs may come
    // sooner.
    virtual void AddWaits(int64_t nowNs, pollfd& fd, int64_t& wakeNs) = 0;

    // Job control: whether Ctrl-Z stops the program; Stop stops the process until it is continued
    // (the terminal has been given back).
    virtual bool HasJobControl() const { return false; }
    virtual void Stop() {}

    // The limits: a warning to show, or the end.
    virtual SessionCheck Check(int64_t /*nowNs*/) { return {}; }
    virtual void KeyTyped(int64_t /*nowNs*/) {}
    // Bytes before a frame of pc (glyphs the far end loads), and how the writer shows them.
    virtual void BeforeFrame(const Pc& /*pc*/, TerminalWriter& /*writer*/, std::string& /*out*/) {}
    // Takes replies meant for the session out of input (a reply that may still grow is held back).
    virtual void TakeReplies(std::string& /*input*/) {}

    // Once, at the end, the terminal given back: the session may show line (a failure, why the limits
    // ended it) to the user, waits for it if it must, and lets go. True when line was shown.
    virtual bool Close(SessionEnd how, const char* line) = 0;
};

}  // namespace platform::terminal
