// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the terminal can do, asked once at start: whether it answers a palette query (OSC 4), whether
// it knows synchronized output (mode ?2026), both bounded by its answer to DA1 and by a time limit.
#include <string>
#include <string_view>

#include "platform/terminal/colours.h"

namespace platform::terminal {

class Connection;

struct TerminalAnswers {
    bool palette = false;       // answered OSC 4;n;?
    bool synchronized = false;  // reports mode ?2026 as set or reset
    bool answered = false;      // the DA1 reply came
};

inline constexpr std::string_view ProbeQuery = "\x1b]4;1;?\x1b\\\x1b[?2026$p\x1b[c";

// Reads the terminal's answers from text received after ProbeQuery. Returns true once the DA1 reply
// is complete; bytes that belong to no answer (keys typed meanwhile) go to leftover.
bool ParseProbeAnswers(std::string_view received, TerminalAnswers& answers, std::string& leftover);

// Sends the query and waits for the DA1 reply, at most timeoutMs.
TerminalAnswers ProbeTerminal(const Connection& tty, int timeoutMs, std::string& leftover);

// VASK_COLOURS wins; then a terminal that answers the palette query gets palette, COLORTERM truecolor
// or 24bit (or a TERM ending in -direct) truecolor, anything else 16.
ColourMode ChooseColourMode(const char* override, const char* colorTerm, const char* term,
                            const TerminalAnswers& answers);

}  // namespace platform::terminal
