// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door/door_display.h"

#include <poll.h>

#include <cerrno>

#include "platform/door/door_link.h"
#include "platform/door/door_terminal_session.h"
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
    int fontSlot = 0;    // first free font slot from the Font State Report; 0: none
    int testColumn = 0;  // where the cursor stood after the code page test; 0: no answer
};

// Whether the caller's terminal decodes UTF-8, as boards find out: one two-byte character (é) from
// the line's start, then the cursor's position asked. UTF-8 puts the cursor in column 2, a code page
// terminal (two characters, "├⌐") in column 3. The line is wiped behind the question.
constexpr char CodePageTest[] = "\r\xc3\xa9\x1b[6n\r\x1b[K";
constexpr int Utf8TestColumn = 2;
// For a caller whose terminal answered nothing: shown before the intro, for a few seconds or a key.
constexpr char CodePageNote[] = "Pictures in code page 437: if they look wrong, set your terminal to CP437.";
constexpr int CodePageNoteMs = 4000;

// The column of the first cursor position report (CSI row ; column R) in input at or after from,
// taken out of it; 0 when there is none. A report split over two reads is found once whole.
int TakeCursorColumn(std::string& input, size_t from) {
    for (size_t at = input.find("\x1b[", from > 16 ? from - 16 : 0); at != std::string::npos;
         at = input.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        int numbers[2] = {0, 0};
        bool ok = true;
        for (int n = 0; n < 2 && ok; ++n) {
            const size_t digits = i;
            while (i < input.size() && input[i] >= '0' && input[i] <= '9' && numbers[n] < 10000)
                numbers[n] = numbers[n] * 10 + (input[i++] - '0');
            ok = i > digits && i < input.size() && input[i] == (n == 0 ? ';' : 'R');
            ++i;
        }
        if (!ok) continue;
        input.erase(at, i - at);
        return numbers[1];
    }
    return 0;
}

// The CTerm probe, then DA1, which every terminal answers after it: a client that is no CTerm is
// known at its DA1 reply instead of at the timeout. A CTerm client is then asked for its first free
// font slot (only it: other terminals might print the query), again with DA1 behind, so that a CTerm
// too old for the report is known at its reply.
class CtermHook final : public terminal::ProbeHook {
  public:
    explicit CtermHook(DoorLink& link) : link_(link) {}

    void Take(std::string& received, size_t from) override {
        if (answers.testColumn == 0) answers.testColumn = TakeCursorColumn(received, from);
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
    int WaitingOutput() const override { return link_.HoldsUnsent() ? link_.out() : -1; }
    void Flush() override { link_.Flush(); }

    ClientAnswers answers;

  private:
    DoorLink& link_;
    bool fontStateAsked_ = false;
};

// Replies never reach the program as keys.
ClientAnswers ProbeClient(DoorLink& link, std::string& keys) {
    CtermHook hook(link);
    terminal::ProbeReceipt receipt =
        terminal::RunProbe(link, CodePageTest + std::string(door::CtermProbe) + "\x1b[c", DoorProbeTimeoutMs,
                           hook, MostProbeInput);
    // A CTerm reply right behind a DA1 one is still taken out.
    if (const auto reply = door::FindCtermReply(receipt.received); reply && !hook.answers.cterm) {
        hook.answers.cterm = true;
        hook.answers.abilities = reply->abilities;
        receipt.received.erase(reply->begin, reply->end - reply->begin);
    }
    keys += receipt.received;
    return hook.answers;
}

// The caller's terminal decides, unless the sysop chose; a CTerm client keeps code page 437, whose
// font the door loads glyphs into.
terminal::Charset CallersCharset(const DoorSetup& setup, const ClientAnswers& client) {
    if (setup.charsetChosen)
        return setup.charset == door::Charset::Utf8 ? terminal::Charset::Utf8 : terminal::Charset::Cp437;
    return !client.cterm && client.testColumn == Utf8TestColumn ? terminal::Charset::Utf8
                                                                : terminal::Charset::Cp437;
}

// The note for a caller whose terminal did not answer, left up until a key (kept for the program) or
// a few seconds.
void ShowCodePageNote(DoorLink& link, std::string& keys) {
    link.Write(std::string("\r\n") + CodePageNote + "\r\n");
    const int64_t deadline = MonotonicNs() + int64_t{CodePageNoteMs} * 1000000;
    while (keys.empty()) {
        link.Flush();
        const int64_t now = MonotonicNs();
        if (now >= deadline) return;
        pollfd fds[2] = {{link.fd(), POLLIN, 0}, {link.HoldsUnsent() ? link.out() : -1, POLLOUT, 0}};
        if (poll(fds, 2, static_cast<int>((deadline - now) / 1000000) + 1) < 0 && errno != EINTR) return;
        if (fds[0].revents && link.Read(keys) == terminal::ReadResult::Ended) return;
    }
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
    if (!setup.charsetChosen && !client.cterm && client.testColumn == 0 && early.empty())
        ShowCodePageNote(*link, early);

    TerminalSettings settings;
    settings.writer.charset = CallersCharset(setup, client);
    settings.writer.colours =
        client.cterm && client.abilities.paletteLoads ? ColourMode::Palette : ColourMode::Sixteen;
    settings.writer.bbsColours = true;
    settings.writer.clearsInBackground = true;
    settings.writer.scrollRegions = !client.cterm;
    settings.escDelayMs = DoorEscDelayMs;
    settings.delIsDelete = client.cterm;
    settings.typeAheadKeys = DoorTypeAheadKeys;
    settings.bellOncePerBurst = true;
    settings.inputEndedText = "the connection ended";
    auto session = std::make_unique<DoorTerminalSession>(*link, setup, client.abilities, client.cterm,
                                                         client.fontSlot, MonotonicNs());
    settings.writer.cp437StandIns = !session->ShowsProgramGlyphs();
    return std::make_unique<TerminalDisplay>(std::move(link), settings, std::move(early), std::move(session));
}

}  // namespace platform
