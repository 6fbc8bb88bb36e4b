// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door/door_session.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "door/session_log.h"
#include "platform/exit.h"

namespace platform::door_display {

namespace {

constexpr int64_t NsPerMs = 1000000;

std::string IdleUpText(int idleSeconds) {
    const int amount = idleSeconds % 60 == 0 ? idleSeconds / 60 : idleSeconds;
    const char* unit = idleSeconds % 60 == 0 ? (amount == 1 ? "minute" : "minutes") : "seconds";
    return "No key for " + std::to_string(amount) + " " + unit + "; the session ends.";
}

}  // namespace

DoorSession::DoorSession(const DoorSetup& setup, const door::CtermAbilities& client, bool cterm, int fontSlot,
                         int64_t nowNs)
    : setup_(setup),
      client_(client),
      cterm_(cterm),
      fontSlot_(fontSlot),
      clock_(nowNs / NsPerMs, setup.minutesLeft, setup.idleSeconds),
      started_(std::time(nullptr)) {}

// iCE colours: the blink attribute gives a bright background, as the writer's BBS colours expect. A
// CTerm client wraps as soon as its last column is written, which would scroll the screen at the
// bottom-right cell.
std::string DoorSession::TakeOver() {
    std::string out = "\x1b[?33h";
    if (cterm_) out += door::LastColumnFlagOn;
    return out;
}

std::string DoorSession::GiveBack() {
    std::string out = "\x1b[?33l";
    if (cterm_) out += door::CtermGiveBack();
    return out;
}

// The program's glyphs (key caps, corners, the applied mark) go to a client that loads fonts, again
// whenever the program changes them.
void DoorSession::BeforeFrame(const Pc& pc, std::string& out) {
    if (!LoadsFonts()) return;
    // Until the program replaces a glyph the client's own code page font is the same; once it has put
    // the standard font back (a mode set), so does the client.
    if (pc.loadedGlyphs.none()) {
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
void DoorSession::TakeReplies(std::string& input) {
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

void DoorSession::KeyTyped(int64_t nowNs) {
    clock_.KeyPressed(nowNs / NsPerMs);
    idleWarned_ = false;
}

int64_t DoorSession::NextCheckNs(int64_t nowNs) const {
    return nowNs + clock_.MsUntilNext(nowNs / NsPerMs) * NsPerMs;
}

terminal::SessionCheck DoorSession::Check(int64_t nowNs) {
    terminal::SessionCheck check;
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

// A file the program wrote is what counts, however the session then ended.
void DoorSession::Ended(terminal::SessionEnd how, int) {
    if (ended_ || setup_.logFile.empty()) return;
    ended_ = true;
    door::SessionRecord record;
    record.start = started_;
    record.end = std::time(nullptr);
    record.node = setup_.node;
    record.alias = setup_.alias.empty() && setup_.typedHandle ? setup_.typedHandle() : setup_.alias;
    record.fileName = setup_.writtenFile ? setup_.writtenFile() : std::string();
    if (!record.fileName.empty() && !ExitReport()) {
        record.outcome = door::SessionOutcome::FileWritten;
    } else if (const char* report = ExitReport()) {
        record.outcome = door::SessionOutcome::FileError;
        record.reason = report;
        if (record.reason.rfind("appgen: ", 0) == 0) record.reason.erase(0, 8);
    } else {
        switch (how) {
            case terminal::SessionEnd::ConnectionLost:
                record.outcome = door::SessionOutcome::ConnectionLost;
                break;
            case terminal::SessionEnd::TimeUp:
                record.outcome = door::SessionOutcome::TimedOut;
                break;
            case terminal::SessionEnd::IdleUp:
                record.outcome = door::SessionOutcome::IdleTimedOut;
                break;
            case terminal::SessionEnd::Finished:
            case terminal::SessionEnd::Interrupted:
                record.outcome = door::SessionOutcome::Abandoned;
                break;
        }
    }
    if (setup_.boardMinutesUnread) record.note = "no time limit: the drop file's minutes are no number";
    if (const int error = door::AppendLogLine(setup_.logFile, door::FormatLogLine(record)))
        std::fprintf(stderr, "appgen: cannot write the log '%s': %s\n", setup_.logFile.c_str(),
                     std::strerror(error));
}

}  // namespace platform::door_display
