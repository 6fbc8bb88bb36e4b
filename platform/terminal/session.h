// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a remote session (a BBS door) adds to the terminal display: its own way to take the client over
// and give it back, glyphs the client must load, the limits of time and inactivity, and a record of
// how the session ended. The controlling tty has none.
#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace platform::terminal {

enum class SessionEnd { Finished, Interrupted, ConnectionLost, TimeUp, IdleUp };

struct SessionCheck {
    std::string banner;  // a warning over the page's bottom row; empty: none
    bool end = false;
    SessionEnd how = SessionEnd::Finished;
    std::string message;  // why it ends, for the client
};

class Session {
  public:
    virtual ~Session() = default;

    // Bytes that take the client over, instead of the alternate screen.
    virtual std::string TakeOver() = 0;
    // Bytes that give the client back its own font, palette and attributes; the page stays on screen.
    virtual std::string GiveBack() = 0;
    // Bytes to send before a frame of pc (the program's glyphs, when the client loads fonts).
    virtual void BeforeFrame(const Pc& pc, std::string& out) = 0;
    // Takes the client's replies meant for the session out of input (bytes that may still grow into
    // one are held for the next read).
    virtual void TakeReplies(std::string& input) = 0;
    // Whether the client shows the program's glyphs from a font of its own; otherwise the writer sends
    // code page stand-ins.
    virtual bool ShowsProgramGlyphs() const = 0;
    // Whether the end waits for a key (or a while) before hanging up: no board takes the caller over.
    virtual bool WaitsForKeyAtEnd() const = 0;
    virtual void KeyTyped(int64_t nowNs) = 0;
    // When the limits next need a look (MonotonicNs).
    virtual int64_t NextCheckNs(int64_t nowNs) const = 0;
    virtual SessionCheck Check(int64_t nowNs) = 0;
    // Once, at the end, with the program's exit status.
    virtual void Ended(SessionEnd how, int status) = 0;
};

}  // namespace platform::terminal
