// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door/door_display.h"

#include <poll.h>

#include "platform/door/door_link.h"
#include "platform/door/door_session.h"
#include "platform/terminal/terminal_display.h"

namespace platform {

namespace {

using door_display::DoorLink;
using door_display::DoorSession;

// Over a network a key's sequence may come in two packets: a lone ESC waits longer than on a tty.
constexpr int DoorEscDelayMs = 100;
// Keys typed ahead: any field's answer pasted fits with room to spare, and a paste into a full field
// (each refused key costs the program a 5 ms beep) is caught up with in a few seconds.
constexpr size_t DoorTypeAheadKeys = 512;

// Keys typed while the probe waits are kept up to this many bytes; the rest of a flood is dropped.
constexpr size_t MostProbeInput = 16 * 1024;
// Longer than any reply the probe waits for: what of earlier input a new read may complete.
constexpr size_t LongestReply = 64;

// Where a DA1 reply lies in input at or after from, if one is complete: `CSI ? ... c` from a VT-like
// terminal, or `CSI = ... c` as SyncTERM answers it.
bool FindDeviceAttributes(const std::string& input, size_t from, size_t& begin, size_t& end) {
    for (size_t at = input.find("\x1b[", from); at != std::string::npos; at = input.find("\x1b[", at + 1)) {
        if (at + 2 >= input.size() || (input[at + 2] != '?' && input[at + 2] != '=')) continue;
        size_t i = at + 3;
        while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';')) ++i;
        if (i < input.size() && input[i] == 'c') {
            begin = at;
            end = i + 1;
            return true;
        }
    }
    return false;
}

struct ClientAnswers {
    door::CtermAbilities abilities;
    bool cterm = false;
    int fontSlot = 0;  // first free font slot from the Font State Report; 0: none
};

// The CTerm probe, then DA1, which every terminal answers after it: a client that is no CTerm is
// known at its DA1 reply instead of at the timeout. A CTerm client is then asked for its first free
// font slot (only it: other terminals might print the query). Replies never reach the program as keys.
ClientAnswers ProbeClient(DoorLink& link, std::string& keys) {
    ClientAnswers answers;
    link.Write(std::string(door::CtermProbe) + "\x1b[c");
    std::string received, chunk;
    const int64_t deadline = MonotonicNs() + int64_t{DoorProbeTimeoutMs} * 1000000;
    bool done = false, fontStateAsked = false;
    int deviceAttributes = 0;
    while (!done) {
        const int64_t left = (deadline - MonotonicNs()) / 1000000;
        if (left <= 0) break;
        pollfd p[2] = {{link.fd(), POLLIN, 0}, {link.HoldsUnsent() ? link.out() : -1, POLLOUT, 0}};
        if (poll(p, 2, static_cast<int>(left)) <= 0) continue;
        link.Flush();
        chunk.clear();
        if (link.Read(chunk) == terminal::ReadResult::Ended) break;
        // Only what is new is searched, with the few bytes before it that a reply may begin in.
        const size_t from = received.size() > LongestReply ? received.size() - LongestReply : 0;
        received += chunk;
        if (const auto reply = door::FindCtermReply(std::string_view(received).substr(from))) {
            answers.cterm = true;
            answers.abilities = reply->abilities;
            received.erase(from + reply->begin, reply->end - reply->begin);
        }
        size_t begin = 0, end = 0;
        while (FindDeviceAttributes(received, from, begin, end)) {
            received.erase(begin, end - begin);
            ++deviceAttributes;
        }
        if (const auto state = door::FindFontState(std::string_view(received).substr(from))) {
            answers.fontSlot = state->firstFreeSlot;
            received.erase(from + state->begin, state->end - state->begin);
        }
        // A flood keeps its start and the bytes a reply may still be completing.
        if (received.size() > MostProbeInput)
            received.erase(MostProbeInput - LongestReply, received.size() - MostProbeInput);
        // DA1 again behind the query: a CTerm too old for the report is known at its reply.
        if (answers.cterm && answers.abilities.loadableFonts && !fontStateAsked) {
            link.Write(std::string(door::FontStateQuery) + "\x1b[c");
            fontStateAsked = true;
        }
        done = fontStateAsked ? answers.fontSlot > 0 || deviceAttributes >= 2
                              : answers.cterm || deviceAttributes > 0;
    }
    // A CTerm reply right behind a DA1 one is still taken out.
    if (const auto reply = door::FindCtermReply(received); reply && !answers.cterm) {
        answers.cterm = true;
        answers.abilities = reply->abilities;
        received.erase(reply->begin, reply->end - reply->begin);
    }
    keys += received;
    return answers;
}

}  // namespace

std::unique_ptr<Display> MakeDoorDisplay(const DoorSetup& setup, std::string&) {
    using namespace terminal;
    // A caller who takes no output for as long as the inactivity limit is as gone as one who types nothing.
    auto link =
        std::make_unique<DoorLink>(setup.inputFd, setup.outputFd, setup.telnet, setup.idleSeconds * 1000);
    if (setup.screenRows > 0) link->SetSize(Columns, setup.screenRows);
    link->StartTelnet();
    std::string early;
    const ClientAnswers client = ProbeClient(*link, early);

    TerminalSettings settings;
    settings.writer.charset = setup.charset == door::Charset::Cp437 ? Charset::Cp437 : Charset::Utf8;
    settings.writer.colours =
        client.cterm && client.abilities.paletteLoads ? ColourMode::Palette : ColourMode::Sixteen;
    settings.writer.bbsColours = true;
    settings.writer.scrollRegions = !client.cterm;
    settings.escDelayMs = DoorEscDelayMs;
    settings.typeAheadKeys = DoorTypeAheadKeys;
    auto session =
        std::make_unique<DoorSession>(setup, client.abilities, client.cterm, client.fontSlot, MonotonicNs());
    settings.writer.cp437StandIns = !session->ShowsProgramGlyphs();
    return std::make_unique<TerminalDisplay>(std::move(link), settings, std::move(early), std::move(session));
}

}  // namespace platform
