// SPDX-License-Identifier: GPL-2.0-or-later
// A door that cannot start tells the caller why, and leaves the words up long enough to be read.
#pragma once
#include <string>

namespace door {

inline constexpr int StartFailureShownMs = 5000;

// Writes `message` (one line, without its end) to outputFd with CR LF, through telnet's escaping when
// `telnet`, then waits up to `waitMs` for a key on inputFd (a hang-up ends the wait too). A terminal on
// inputFd is read a key at a time meanwhile and given back as found. An outputFd of -1 writes nothing:
// the message is on the caller's screen already.
void ShowStartFailure(int inputFd, int outputFd, bool telnet, const std::string& message, int waitMs);

}  // namespace door
