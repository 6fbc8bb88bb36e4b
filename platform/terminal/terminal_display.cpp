// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_display.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/display_support.h"
#include "platform/exit.h"
#include "platform/frame_clock.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/tty_session.h"
#include "platform/vga.h"

namespace platform::terminal {

namespace {

constexpr int ProbeTimeoutMs = 300;

}  // namespace

bool SettingsFromEnvironment(TerminalSettings& settings, std::string& error) {
    const char* colours = EnvValue("VASK_COLOURS");
    if (colours && !ParseColourMode(colours)) {
        error = std::string("unknown colour mode '") + colours +
                "' in VASK_COLOURS (palette, truecolor, 256 or 16)";
        return false;
    }

    const std::string_view charset = EnvValue("VASK_CHARSET") ? EnvValue("VASK_CHARSET") : "utf8";
    if (charset == "cp437") {
        settings.writer.charset = Charset::Cp437;
    } else if (charset == "utf8" || charset == "utf-8") {
        settings.writer.charset = Charset::Utf8;
    } else {
        error = "unknown character set '" + std::string(charset) + "' in VASK_CHARSET (utf8 or cp437)";
        return false;
    }

    // ESCDELAY as curses reads it: milliseconds a lone ESC waits for the rest of a sequence.
    if (const char* delay = EnvValue("ESCDELAY")) {
        char* end = nullptr;
        const long ms = std::strtol(delay, &end, 10);
        if (*end == '\0' && ms > 0) settings.escDelayMs = static_cast<int>(std::min(ms, 1000L));
    }
    return true;
}

void ApplyTerminalAnswers(const TerminalAnswers& answers, TerminalSettings& settings) {
    settings.writer.colours = ChooseColourMode(
        {EnvValue("VASK_COLOURS"), EnvValue("COLORTERM"), EnvValue("TERM"), EnvValue("TMUX")}, answers);
    settings.writer.synchronizedOutput = answers.synchronized;
    settings.writer.startColumn = answers.cursorColumn;
    settings.writer.savedPalette = answers.paletteEntries;
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<Connection> link, const TerminalSettings& settings,
                                 std::string earlyInput, std::unique_ptr<Session> session)
    : link_(std::move(link)),
      session_(std::move(session)),
      settings_(settings),
      writer_(settings_.writer),
      decoder_(settings_.delIsDelete),
      input_(std::move(earlyInput)) {}

TerminalDisplay::~TerminalDisplay() {
    LeaveTerminal(nullptr);
}

void TerminalDisplay::Start(Pc&) {
    EnterTerminal();
    std::string early;
    early.swap(input_);
    for (const char byte : early) decoder_.Feed(static_cast<uint8_t>(byte), events_);
    if (decoder_.Pending()) escDeadlineNs_ = MonotonicNs() + int64_t{settings_.escDelayMs} * 1000000;
}

void TerminalDisplay::EnterTerminal() {
    if (inTerminal_) return;
    session_->Enter(writer_, settings_.onAlternateScreen);
    settings_.onAlternateScreen = false;
    inTerminal_ = true;
    noticeShown_ = false;
    ReadSize();
}

void TerminalDisplay::LeaveTerminal(const Pc* reprint) {
    if (!inTerminal_) return;
    inTerminal_ = false;
    session_->Leave(writer_, reprint);
}

void TerminalDisplay::ReadSize() {
    int columns = Columns, rows = Rows;
    if (!link_->Size(columns, rows)) columns = Columns, rows = Rows;
    writer_.SetTerminalSize(columns, rows);
    noticeShown_ = false;
    redrawDue_ = true;
}

void TerminalDisplay::Present(const Pc& pc, PresentMoment moment) {
    // A new frame number matters only to blinking text whose phase it turns.
    if (moment.reason == PresentReason::Tick) {
        if (writer_.HasBlinkingCells() && CharacterBlinkOn(pc.frame) != blinkShown_) Draw(pc);
        return;
    }
    // The program waits for the user: whatever was typed ahead has been taken, and the page stays to
    // be read (and copied) as it is.
    if (moment.reason == PresentReason::KeyWait) bellInBurst_ = false;
    writer_.SetExactCells(moment.reason == PresentReason::KeyWait);
    Service();
    Draw(pc);
}

void TerminalDisplay::Draw(const Pc& pc) {
    if (!inTerminal_) return;
    WaitForRoom(pc);
    if (!session_->MayWrite() && !finishing_) {
        redrawDue_ = true;
        return;
    }
    redrawDue_ = false;
    redrawAfterNs_ = MonotonicNs() + FrameNs;
    frame_.clear();
    session_->BeforeFrame(pc, writer_, frame_);
    if (finishing_) writer_.SetFrameBudget(0);  // the last page goes whole
    // The last frame stays on the screen: blinking text in it is shown, not caught in its dark phase.
    blinkShown_ = finishing_ || CharacterBlinkOn(pc.frame);
    writer_.RenderFrame(pc, blinkShown_, frame_);
    redrawDue_ = writer_.FramePending();
    if (bell_) frame_ += '\a';
    bell_ = false;
    if (!frame_.empty()) link_->Write(frame_);
}

// A terminal smaller than the page holds the program with a notice until it has grown.
void TerminalDisplay::WaitForRoom(const Pc&) {
    while (inTerminal_ && !writer_.PageFits()) {
        if (!noticeShown_) {
            frame_.clear();
            writer_.RenderNotice(frame_);
            link_->Write(frame_);
            noticeShown_ = true;
        }
        Sleep(MonotonicNs() + 1000000000);
        Service();
    }
}

void TerminalDisplay::Sleep(int64_t deadline) {
    const int64_t now = MonotonicNs();
    std::array<pollfd, 2> extra{{{-1, POLLIN, 0}, {-1, POLLOUT, 0}}};
    session_->AddWaits(now, extra, deadline);
    const int64_t left = std::max<int64_t>(deadline - now, 0);
    pollfd fds[3] = {{session_->InputPaused(now) ? -1 : link_->fd(), POLLIN, 0}, extra[0], extra[1]};
    const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    ppoll(fds, 3, &timeout, nullptr);
}

// A redraw the terminal asked for (a new size, room again on a slow link) goes out at most once a
// frame, however many reports arrive: a storm of size reports costs one page per frame.
void TerminalDisplay::Wait(const Pc& pc, int64_t deadlineNs) {
    Service();
    if (redrawDue_ && MonotonicNs() >= redrawAfterNs_) Draw(pc);
    if (!keys_.empty()) return;
    if (MonotonicNs() >= deadlineNs) return;
    int64_t wake = deadlineNs;
    if (decoder_.Pending()) wake = std::min(wake, escDeadlineNs_);
    // A redraw held back by a slow link waits for room instead (the session wakes for that).
    if (redrawDue_ && redrawAfterNs_ > MonotonicNs()) wake = std::min(wake, redrawAfterNs_);
    Sleep(wake);
    Service();
    if (redrawDue_ && MonotonicNs() >= redrawAfterNs_) Draw(pc);
}

void TerminalDisplay::TakeKeys(std::vector<uint16_t>& out) {
    Service();
    out.insert(out.end(), keys_.begin(), keys_.end());
    keys_.clear();
}

void TerminalDisplay::Service() {
    ProcessSessionEvents();
    ReadInput();
    if (decoder_.Pending() && MonotonicNs() >= escDeadlineNs_) decoder_.Expire(events_);
    HandleEvents();
    CheckSession();
}

void TerminalDisplay::CheckSession() {
    if (!inTerminal_) return;
    const SessionCheck check = session_->Check(MonotonicNs());
    if (check.resized) ReadSize();
    if (check.end) End(1, check.message.c_str(), check.how);
    writer_.SetBanner(check.banner);
}

void TerminalDisplay::ProcessSessionEvents() {
    for (;;) {
        const SessionEvent event = session_->Next();
        switch (event.kind) {
            case SessionEvent::Kind::None:
                return;
            case SessionEvent::Kind::End:
                End(event.status, nullptr, SessionEnd::Signalled);
            case SessionEvent::Kind::Suspend:
                Suspend();
                break;
            case SessionEvent::Kind::Resized:
                ReadSize();
                break;
        }
    }
}

// A flood (a pasted megabyte, a client that never stops sending) is taken in parts, so that frames
// still go out between them.
void TerminalDisplay::ReadInput() {
    constexpr size_t MostBytesAtOnce = 64 * 1024;
    for (size_t taken = 0; taken < MostBytesAtOnce; taken += input_.size()) {
        input_.clear();
        const ReadResult result = link_->Read(input_);
        session_->TakeReplies(input_);
        if (result == ReadResult::Ended)
            End(InputEndedStatus, settings_.inputEndedText, session_->InputEnd());
        if (result == ReadResult::Nothing) return;
        for (const char byte : input_) decoder_.Feed(static_cast<uint8_t>(byte), events_);
        if (decoder_.Pending()) escDeadlineNs_ = MonotonicNs() + int64_t{settings_.escDelayMs} * 1000000;
    }
}

void TerminalDisplay::HandleEvents() {
    std::vector<DecodedKey> events;
    events.swap(events_);
    for (const DecodedKey& event : events) {
        switch (event.action) {
            case KeyAction::Key:
                keys_.push_back(event.word);
                session_->KeyTyped(MonotonicNs());
                break;
            case KeyAction::Interrupt:
                End(SignalEndStatus(SIGINT), nullptr, SessionEnd::Interrupted);
            case KeyAction::Quit:
                End(SignalEndStatus(SIGQUIT), nullptr, SessionEnd::Interrupted);
            case KeyAction::Suspend:
                Suspend();
                break;
        }
    }
}

// Without job control Ctrl-Z is ignored.
void TerminalDisplay::Suspend() {
    if (!session_->HasJobControl()) return;
    LeaveTerminal(nullptr);
    session_->Stop();
    EnterTerminal();
}

// The terminal has no tone generator: the bell stands for the speaker.
void TerminalDisplay::Tone(uint16_t hz) {
    if (hz == 0 || (settings_.bellOncePerBurst && bellInBurst_)) return;
    bell_ = true;
    bellInBurst_ = true;
}

void TerminalDisplay::Finish(Pc& pc, const Ending& end) {
    finishing_ = true;
    writer_.SetExactCells(true);
    if (end.how != DisplayEnd::Finished) {
        // Ended here (Ctrl-C, the input gone, a limit): the terminal is given back as it stands.
        const char* reason = end.reason.empty() ? nullptr : end.reason.c_str();
        LeaveTerminal(nullptr);
        if (!session_->Close(end.how, reason) && reason) std::fprintf(stderr, "appgen: %s\n", reason);
        return;
    }
    const char* report = end.report.empty() ? nullptr : end.report.c_str();
    // A slow link gets the last page too.
    session_->Drain(1000);
    if (inTerminal_ && writer_.PageFits()) Draw(pc);
    // The last page stays readable where the user continues; after a failure the report follows
    // there instead (the page is whatever the run had on screen).
    LeaveTerminal(report ? nullptr : &pc);
    session_->Close(SessionEnd::Finished, report);
}

void TerminalDisplay::End(int status, const char* message, SessionEnd how) {
    EndProgram({.status = status, .how = how, .reason = message ? message : ""});
}

}  // namespace platform::terminal

namespace platform {

std::unique_ptr<Display> MakeTerminalDisplay(std::string& error) {
    using namespace terminal;
    // The variables are checked before the probe, whose answers must not arrive after raw mode.
    TerminalSettings settings;
    if (!SettingsFromEnvironment(settings, error)) return nullptr;
    auto tty = std::make_unique<Tty>();
    if (!tty->Open(error)) return nullptr;
    if (!tty->EnterRaw()) {
        error = "cannot put the terminal into raw mode";
        return nullptr;
    }
    std::string early;
    ApplyTerminalAnswers(ProbeTerminal(*tty, ProbeTimeoutMs, early), settings);
    settings.onAlternateScreen = true;
    auto session = std::make_unique<TtySession>(*tty);
    return std::make_unique<TerminalDisplay>(std::move(tty), settings, std::move(early), std::move(session));
}

}  // namespace platform
