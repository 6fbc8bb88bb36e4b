// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the terminal is and can do, asked once at start: where its cursor stands, its name and kind
// (XTVERSION, DA2), its 16 palette entries (OSC 4), synchronized output (mode ?2026), all bounded by
// its answer to DA1 and by a time limit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/colours.h"

namespace platform::terminal {

class Connection;

struct TerminalAnswers {
    bool palette = false;       // answered OSC 4;n;?
    bool synchronized = false;  // reports mode ?2026 as set or reset
    bool answered = false;      // the DA1 reply came
    int cursorColumn = 0;       // 1-based column of the cursor on the main screen; 0 unknown
    int deviceKind = -1;        // DA2's first number (41 xterm, 1 VTE/kitty/foot, 85 urxvt, ...); -1 none
    std::string version;        // XTVERSION's text, e.g. "XTerm(379)"
    // The colour each answered palette entry had, as the terminal wrote it (e.g. "rgb:cdcd/0000/0000"), by
    // the terminal's colour number, to be put back as it was.
    std::array<std::string, 16> paletteEntries;
};

// The cursor is asked on the main screen; everything else is asked on the alternate screen, where a
// query a terminal does not know (a stray "p" or "q") is wiped by the first frame. Every reply ends
// before the DA1 reply.
std::string ProbeQuery();

// Reads the terminal's answers from text received after ProbeQuery. OSC and DCS replies may end in
// BEL, ST or a lone ESC. Returns true once the DA1 reply is complete; bytes that belong to no answer
// (keys typed meanwhile) go to leftover.
bool ParseProbeAnswers(std::string_view received, TerminalAnswers& answers, std::string& leftover);

// Whether a complete CSI sequence is a DA1 reply: `CSI ? ... c` from a VT-like terminal, or
// `CSI = ... c` as SyncTERM answers it.
bool IsDeviceAttributes(std::string_view sequence);
// Where a complete DA1 reply lies in input at or after from, if one does.
bool FindDeviceAttributes(std::string_view input, size_t from, size_t& begin, size_t& end);

// What a caller of the probe adds to it: replies of its own to take out of what arrives, further
// queries once an answer came, and when it has all it waits for.
class ProbeHook {
  public:
    virtual ~ProbeHook() = default;
    // Takes this caller's replies out of received; only from `from` on is anything new.
    virtual void Take(std::string& received, size_t from) = 0;
    // Whether every answer awaited is in, deviceAttributes DA1 replies having come (they are taken
    // out of received); may send further queries.
    virtual bool Done(int deviceAttributes) = 0;
};

struct ProbeReceipt {
    std::string received;  // what came and was not taken: keys typed meanwhile, answers not awaited
    int deviceAttributes = 0;
};

// The probe's loop: sends query, then reads what comes until the hook is done or timeoutMs has
// passed. A flood keeps its first mostInput bytes and the few a reply may still be completing.
ProbeReceipt RunProbe(Connection& link, std::string_view query, int timeoutMs, ProbeHook& hook,
                      size_t mostInput = SIZE_MAX);

// Sends the query and waits for the DA1 reply, at most timeoutMs. The terminal is then on the
// alternate screen.
TerminalAnswers ProbeTerminal(Connection& tty, int timeoutMs, std::string& leftover);

// Whether the answers come from a terminal whose palette changes do not look right: xterm repaints
// its whole window through its background on each one (the fades flash), zutty keeps the colours of
// cells already drawn (the fades do not show).
bool PaletteChangesLookWrong(const TerminalAnswers& answers);

struct ColourEnvironment {
    const char* override = nullptr;   // VASK_COLOURS
    const char* colorTerm = nullptr;  // COLORTERM
    const char* term = nullptr;       // TERM
    const char* tmux = nullptr;       // TMUX
};

// VASK_COLOURS wins. xterm and zutty get truecolor (see PaletteChangesLookWrong); any other terminal
// that answers the palette query gets palette; COLORTERM truecolor or 24bit (or a TERM ending in
// -direct) truecolor; a TERM with 256 colours, or tmux, 256; anything else 16.
ColourMode ChooseColourMode(const ColourEnvironment& environment, const TerminalAnswers& answers);

}  // namespace platform::terminal
