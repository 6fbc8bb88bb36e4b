// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The door: the terminal display over a board's connection, with the session's limits.
#include <memory>
#include <string>

#include "door/cterm.h"
#include "door/options.h"
#include "platform/display.h"

namespace platform {

struct DoorSetup {
    int inputFd = 0;
    int outputFd = 1;
    bool telnet = false;  // the door negotiates and escapes telnet itself
    door::Charset charset = door::Charset::Cp437;
    bool charsetChosen = false;  // the sysop's choice; otherwise the caller's terminal is asked
    int minutesLeft = 0;         // 0: only the inactivity limit
    int idleSeconds = 5 * 60;
    int screenRows = 0;      // from the drop file; 0: not known
    bool ownServer = false;  // no board: the end waits for a key before hanging up
    // A board takes the caller back after the door: the last page stays this long, or until a key
    // (0: the door returns at once).
    int boardWaitSeconds = 0;
};

// Takes over the connection: telnet offers, the CTerm probe (at most ProbeTimeoutMs), then the display.
std::unique_ptr<Display> MakeDoorDisplay(const DoorSetup& setup, std::string& error);

inline constexpr int DoorProbeTimeoutMs = 1000;

}  // namespace platform
