// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door_display/door_display.h"

#include "platform/door_display/door_link.h"
#include "platform/door_display/door_terminal_session.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/terminal_display.h"

namespace platform {

namespace {

using door_display::DoorLink;
using door_display::DoorTerminalSession;

// Over a network a key's sequence may come in two packets: a lone ESC waits longer than on a tty.
constexpr int DoorEscDelayMs = 100;
// Keys typed ahead: any field's answer pasted fits with room to spare, and a paste into a full field
// (each refused key costs the program a 5 ms beep) is caught up with in a few seconds.
constexpr size_t DoorTypeAheadKeys = 512;

// Keys typed while the probe waits are kept up to this many bytes; the rest of a flood is dropped.
constexpr size_t MostProbeInput = 16 * 1024;

struct ClientAnswers {
    door::CtermAbilities abilities;
    bool cterm = false;
    int fontSlot = 0;  // first free font slot from the Font State Report; 0: none
};

// The CTerm probe, then DA1, which every terminal answers after it: a client that is no CTerm is
// known at its DA1 reply instead of at the timeout. A CTerm client is then asked for its first free
// font slot (only it: other terminals might print the query), again with DA1 behind, so that a CTerm
// too old for the report is known at its reply.
class CtermHook final : public terminal::ProbeHook {
  public:
    explicit CtermHook(DoorLink& link) : link_(link) {}

    void Take(std::string& received, size_t from) override {
        if (const auto reply = door::FindCtermReply(std::string_view(received).substr(from))) {
            answers.cterm = true;
            answers.abilities = reply->abilities;
            received.erase(from + reply->begin, reply->end - reply->begin);
        }
        if (const auto state = door::FindFontState(std::string_view(received).substr(from))) {
            answers.fontSlot = state->firstFreeSlot;
            received.erase(from + state->begin, state->end - state->begin);
        }
    }
    bool Done(int deviceAttributes) override {
        if (answers.cterm && answers.abilities.loadableFonts && !fontStateAsked_) {
            link_.Write(std::string(door::FontStateQuery) + "\x1b[c");
            fontStateAsked_ = true;
        }
        return fontStateAsked_ ? answers.fontSlot > 0 || deviceAttributes >= 2
                               : answers.cterm || deviceAttributes > 0;
    }

    ClientAnswers answers;

  private:
    DoorLink& link_;
    bool fontStateAsked_ = false;
};

// Replies never reach the program as keys.
ClientAnswers ProbeClient(DoorLink& link, std::string& keys) {
    CtermHook hook(link);
    terminal::ProbeReceipt receipt = terminal::RunProbe(link, std::string(door::CtermProbe) + "\x1b[c",
                                                        DoorProbeTimeoutMs, hook, MostProbeInput);
    // A CTerm reply right behind a DA1 one is still taken out.
    if (const auto reply = door::FindCtermReply(receipt.received); reply && !hook.answers.cterm) {
        hook.answers.cterm = true;
        hook.answers.abilities = reply->abilities;
        receipt.received.erase(reply->begin, reply->end - reply->begin);
    }
    keys += receipt.received;
    return hook.answers;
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
    settings.bellOncePerBurst = true;
    settings.inputEndedText = "the connection ended";
    auto session = std::make_unique<DoorTerminalSession>(*link, setup, client.abilities, client.cterm,
                                                         client.fontSlot, MonotonicNs());
    settings.writer.cp437StandIns = !session->ShowsProgramGlyphs();
    return std::make_unique<TerminalDisplay>(std::move(link), settings, std::move(early), std::move(session));
}

}  // namespace platform
