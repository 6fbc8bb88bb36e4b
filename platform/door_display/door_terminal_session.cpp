// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door_display/door_terminal_session.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/exit.h"
#include "platform/terminal/terminal_writer.h"

namespace platform::door_display {

namespace {

constexpr int64_t NsPerMs = 1000000;
// A slow link's frames: what it carries in this long, but not less than a few cells' worth.
constexpr double FrameSliceSeconds = 0.1;
constexpr size_t MinFrameBytes = 128;
// The font holds every frame back while it crosses (CTerm loads fonts only whole, in one control
// string): a link that would take longer than this over it shows the code page's stand-ins instead.
constexpr double FontLineSecondsMost = 1.0;
constexpr size_t FontUploadBase64Bytes = (door::FontBytes + 2) / 3 * 4;  // whole groups of three
constexpr double FontUploadBytes = FontUploadBase64Bytes;

bool ShowsLoadedGlyph(const Pc& pc) {
    const TextPage& page = VisiblePage(pc);
    for (size_t i = 0; i < page.size(); i += 2) {
        if (pc.loadedGlyphs[page[i]]) return true;
    }
    return false;
}

std::string IdleUpText(int idleSeconds) {
    const int amount = idleSeconds % 60 == 0 ? idleSeconds / 60 : idleSeconds;
    const char* unit = idleSeconds % 60 == 0 ? (amount == 1 ? "minute" : "minutes") : "seconds";
    return "No key for " + std::to_string(amount) + " " + unit + "; the session ends.";
}

}  // namespace

DoorTerminalSession::DoorTerminalSession(DoorLink& link, const DoorSetup& setup,
                                         const door::CtermAbilities& client, bool cterm, int fontSlot,
                                         int64_t nowNs)
    : link_(link),
      setup_(setup),
      client_(client),
      cterm_(cterm),
      fontSlot_(fontSlot),
      clock_(nowNs / NsPerMs, setup.minutesLeft, setup.idleSeconds) {}

// iCE colours: the blink attribute gives a bright background, as the writer's BBS colours expect. A
// CTerm client wraps as soon as its last column is written, which would scroll the screen at the
// bottom-right cell.
void DoorTerminalSession::Enter(const terminal::TerminalWriter&, bool onAlternateScreen) {
    entered_ = true;
    if (onAlternateScreen) return;
    std::string out = "\x1b[?33h";
    if (cterm_) out += door::LastColumnFlagOn;
    link_.Write(out);
}

// The client keeps the page: its own font, palette and attributes back, the cursor below the page.
void DoorTerminalSession::Leave(terminal::TerminalWriter& writer, const Pc*) {
    entered_ = false;
    writer.SetBanner({});
    std::string out = "\x1b[?33l";
    if (cterm_) out += door::CtermGiveBack();
    // Below the page's last line, or on the last row when the page fills the screen: a line feed
    // there would scroll the page's first line away.
    const int row = std::min(writer.LastUsedRow() + 1, writer.ShownRows() - 1);
    endRowUsed_ = row == writer.LastUsedRow();
    out += "\x1b[0m\x1b[?25h\x1b[";
    out += std::to_string(writer.originRow() + row + 1);
    out += ";1H";
    link_.Write(out);
}

// A board hangs up with SIGHUP (then SIGTERM): the first one ends the session.
terminal::SessionEvent DoorTerminalSession::Next() {
    if (const int signal = TakeEndingSignal())
        return {terminal::SessionEvent::Kind::End, SignalEndStatus(signal)};
    return {};
}

// The limits need a look of their own.
void DoorTerminalSession::AddWaits(int64_t nowNs, pollfd&, int64_t& wakeNs) {
    wakeNs = std::min(wakeNs, NextCheckNs(nowNs));
}

// The program's glyphs (key caps, corners, the applied mark) go to a client that loads fonts, again
// whenever the program changes them.
void DoorTerminalSession::BeforeFrame(const Pc& pc, terminal::TerminalWriter& writer, std::string& out) {
    // A frame starts on an empty link (MayWrite saw to it); a slow one gets what it carries in a
    // slice of time, so that what it carries is never long out of date.
    link_.StartFrame();
    const double bytesPerSecond = link_.bytesPerSecond();
    writer.SetFrameBudget(
        bytesPerSecond > 0 ? std::max(MinFrameBytes, static_cast<size_t>(bytesPerSecond * FrameSliceSeconds))
                           : 0);
    // Until the program replaces a glyph the client's own code page font is the same; once it has put
    // the standard font back (a mode set), so does the client. A link that a frame has measured fast
    // enough gets the font at once. A slower one is looked at again until the first page that shows
    // one of the program's glyphs, when its buffers have filled and the speed measured is its own
    // (early frames vanish into them), and then gets the code page's stand-ins for the session.
    const bool fontWanted = LoadsFonts() && pc.loadedGlyphs.any();
    if (fontWanted && fontChoice_ == FontChoice::Open && bytesPerSecond > 0) {
        if (bytesPerSecond * FontLineSecondsMost >= FontUploadBytes) {
            fontChoice_ = FontChoice::Send;
        } else if (ShowsLoadedGlyph(pc)) {
            fontChoice_ = FontChoice::StandIns;
        }
    }
    const bool sendFont = fontWanted && fontChoice_ == FontChoice::Send;
    writer.SetCp437StandIns(!sendFont);
    if (!sendFont) {
        if (fontLoaded_) out += "\x1b[0;0 D";
        fontLoaded_ = false;
        return;
    }
    if (fontLoaded_ && pc.font == fontSent_) return;
    std::vector<uint8_t> font;
    font.reserve(door::FontBytes);
    for (const GlyphBitmap& glyph : pc.font) font.insert(font.end(), glyph.begin(), glyph.end());
    out += door::FontUpload(font, fontSlot_);
    ++reportsAwaited_;
    fontSent_ = pc.font;
    fontLoaded_ = true;
}

// The Font State Report after an upload says whether the client could select the font; a client in a
// mode of another cell height cannot, and then gets the code page stand-ins instead.
void DoorTerminalSession::TakeReplies(std::string& input) {
    if (!cterm_) return;
    if (!heldInput_.empty()) {
        input.insert(0, heldInput_);
        heldInput_.clear();
    }
    while (const auto state = door::FindFontState(input)) {
        input.erase(state->begin, state->end - state->begin);
        if (reportsAwaited_ == 0) continue;
        --reportsAwaited_;
        if (state->selectionResult != 0) {
            fontRefused_ = true;
            fontLoaded_ = false;
        }
    }
    if (reportsAwaited_ > 0) {
        const size_t held = door::FontStatePrefixLength(input);
        heldInput_ = input.substr(input.size() - held);
        input.resize(input.size() - held);
    }
}

void DoorTerminalSession::KeyTyped(int64_t nowNs) {
    clock_.KeyPressed(nowNs / NsPerMs);
    idleWarned_ = false;
}

int64_t DoorTerminalSession::NextCheckNs(int64_t nowNs) const {
    return nowNs + clock_.MsUntilNext(nowNs / NsPerMs) * NsPerMs;
}

terminal::SessionCheck DoorTerminalSession::Check(int64_t nowNs) {
    terminal::SessionCheck check;
    check.resized = link_.TakeSizeChange();
    switch (clock_.Check(nowNs / NsPerMs)) {
        case door::ClockEvent::TimeWarning:
            timeWarned_ = true;
            break;
        case door::ClockEvent::IdleWarning:
            idleWarned_ = true;
            break;
        case door::ClockEvent::TimeUp:
            check.end = true;
            check.how = terminal::SessionEnd::TimeUp;
            check.message = TimeUpText;
            break;
        case door::ClockEvent::IdleUp:
            check.end = true;
            check.how = terminal::SessionEnd::IdleUp;
            check.message = IdleUpText(setup_.idleSeconds);
            break;
        case door::ClockEvent::None:
            break;
    }
    if (timeWarned_) {
        check.banner = TimeWarningText;
    } else if (idleWarned_) {
        check.banner = IdleWarningText;
    }
    return check;
}

// A failure (a full disk under the out folder) and why the limits ended the session are the caller's
// to read; a lost connection only the board's log's. Nobody takes the caller over after a door that is
// its own server: it waits for a key first. A board repaints at once when the door returns, so under a
// board too the last page (the credits, why the session ended) waits a while for a key.
bool DoorTerminalSession::Close(terminal::SessionEnd how, const char* line) {
    using terminal::SessionEnd;
    const bool shown =
        line && (how == SessionEnd::Finished || how == SessionEnd::TimeUp || how == SessionEnd::IdleUp);
    if (shown) WriteEndLine(line);
    if (how == SessionEnd::Finished && setup_.ownServer)
        AwaitKey(DisconnectPrompt, DisconnectWaitNs);
    else if (setup_.boardWaitSeconds > 0 && !setup_.ownServer &&
             (how == SessionEnd::Finished || how == SessionEnd::TimeUp || how == SessionEnd::IdleUp))
        AwaitKey(ReturnPrompt, setup_.boardWaitSeconds * 1'000'000'000LL);
    const bool reads =
        how != SessionEnd::ConnectionLost && how != SessionEnd::Stalled && how != SessionEnd::Hostile;
    link_.Drain(reads ? 1000 : 0);
    link_.Release();
    return shown;
}

void DoorTerminalSession::WriteEndLine(std::string_view text) {
    std::string out = endRowUsed_ ? "\r\n" : "";
    out += text;
    link_.Write(out);
    endRowUsed_ = true;
}

// The last page stays until a key, or the wait's end, so that a client closing its window at the
// hang-up, or a board repainting, does not take it away unread.
void DoorTerminalSession::AwaitKey(std::string_view prompt, int64_t waitNs) {
    WriteEndLine(prompt);
    const int64_t deadline = MonotonicNs() + waitNs;
    for (;;) {
        if (link_.HoldsUnsent()) link_.Flush();
        std::string input;
        const terminal::ReadResult result = link_.Read(input);
        if (result == terminal::ReadResult::Ended) return;
        if (result == terminal::ReadResult::Data) {
            TakeReplies(input);
            if (!input.empty()) return;
        }
        if (TakeEndingSignal() || MonotonicNs() >= deadline) return;
        link_.WaitUntil(deadline);
    }
}

}  // namespace platform::door_display
