// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The door: the terminal display over a board's connection, with the session's limits and its log.
#include <functional>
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
    int minutesLeft = 0;              // 0: only the inactivity limit
    bool boardMinutesUnread = false;  // the drop file's minutes were no number (the log says so)
    int idleSeconds = 5 * 60;
    int node = 0;
    int screenRows = 0;  // from the drop file; 0: not known
    std::string alias;
    std::string logFile;     // empty: no log
    bool ownServer = false;  // no board: the end waits for a key before hanging up
    // The application file's name once the program has written it (empty before).
    std::function<std::string()> writtenFile;
    // The handle as typed so far: the log's alias when the board gave none.
    std::function<std::string()> typedHandle;
};

// Takes over the connection: telnet offers, the CTerm probe (at most ProbeTimeoutMs), then the display.
std::unique_ptr<Display> MakeDoorDisplay(const DoorSetup& setup, std::string& error);

inline constexpr int DoorProbeTimeoutMs = 1000;

}  // namespace platform
