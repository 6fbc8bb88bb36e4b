// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_display.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/display_support.h"
#include "platform/exit.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/tty.h"
#include "platform/vga.h"

namespace platform::terminal {

namespace {

constexpr int64_t FrameNs = int64_t{FrameMicroseconds} * 1000;
constexpr int64_t BlinkNs = FrameNs * int64_t{CharacterBlinkFrames};
constexpr int ProbeTimeoutMs = 300;
// How often a link whose kernel queue is still full is looked at again.
constexpr int64_t BacklogLookNs = 5'000'000;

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
      tty_(dynamic_cast<Tty*>(link_.get())),
      session_(std::move(session)),
      settings_(settings),
      writer_(settings_.writer),
      input_(std::move(earlyInput)) {
    startNs_ = MonotonicNs();
}

TerminalDisplay::~TerminalDisplay() {
    LeaveTerminal(nullptr);
    if (tty_) RemoveSignalHandlers();
}

// The VGA blinks on its own clock, whatever the program does: frames counted from the start.
bool TerminalDisplay::BlinkVisible(int64_t now) const {
    return CharacterBlinkOn(static_cast<uint64_t>((now - startNs_) / FrameNs));
}

int64_t TerminalDisplay::NextBlinkChange(int64_t now) const {
    return startNs_ + ((now - startNs_) / BlinkNs + 1) * BlinkNs;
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
    if (tty_) {
        tty_->EnterRaw();
        InstallSignalHandlers(tty_->fd(), tty_->saved(), RestoreSequence(settings_.writer, true));
        SetRestoreArmed(true);
    }
    if (!settings_.onAlternateScreen) link_->Write(session_ ? session_->TakeOver() : TakeOverSequence());
    settings_.onAlternateScreen = false;
    inTerminal_ = true;
    noticeShown_ = false;
    ReadSize();
}

void TerminalDisplay::LeaveTerminal(const Pc* reprint) {
    if (!inTerminal_) return;
    inTerminal_ = false;
    if (session_) {
        // The client keeps the page: its own font and colours back, the cursor below the page.
        writer_.SetBanner({});
        // Below the page's last line, or on the last row when the page fills the screen: a line feed
        // there would scroll the page's first line away.
        std::string out = session_->GiveBack();
        const int row = std::min(writer_.LastUsedRow() + 1, writer_.ShownRows() - 1);
        endRowUsed_ = row == writer_.LastUsedRow();
        out += "\x1b[0m\x1b[?25h\x1b[";
        out += std::to_string(writer_.originRow() + row + 1);
        out += ";1H";
        link_->Write(out);
        return;
    }
    std::string out = RestoreSequence(settings_.writer);
    if (reprint) writer_.RenderFinalPage(*reprint, out);
    link_->Write(out);
    if (tty_) {
        tty_->LeaveRaw();
        SetRestoreArmed(false);
    }
}

void TerminalDisplay::ReadSize() {
    int columns = Columns, rows = Rows;
    if (!link_->Size(columns, rows)) columns = Columns, rows = Rows;
    writer_.SetTerminalSize(columns, rows);
    noticeShown_ = false;
    redrawDue_ = true;
}

void TerminalDisplay::Present(const Pc& pc, PresentMoment moment) {
    // The blink and resizes are redrawn while waiting; a new frame number changes nothing here.
    if (moment.reason == PresentReason::Tick) return;
    // The program waits for the user: whatever was typed ahead has been taken.
    if (moment.reason == PresentReason::KeyWait) bellInBurst_ = false;
    Service();
    Draw(pc);
}

void TerminalDisplay::Draw(const Pc& pc) {
    if (!inTerminal_) return;
    WaitForRoom(pc);
    // A slow link still holds earlier output: this frame is skipped, and the screen as it is then
    // goes out once there is room.
    if (link_->HoldsUnsent()) link_->Flush();
    if (link_->Backlogged() && !finished_) {
        redrawDue_ = true;
        return;
    }
    redrawDue_ = false;
    frame_.clear();
    if (session_) {
        session_->BeforeFrame(pc, frame_);
        writer_.SetCp437StandIns(!session_->ShowsProgramGlyphs());
    }
    // The last frame stays on the screen: blinking text in it is shown, not caught in its dark phase.
    writer_.RenderFrame(pc, finished_ || BlinkVisible(MonotonicNs()), frame_);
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
    int64_t left = std::max<int64_t>(deadline - MonotonicNs(), 0);
    const int wakeFd = tty_ ? SignalWakeFd() : -1;
    pollfd fds[3] = {{link_->fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (link_->HoldsUnsent()) {
        fds[2].fd = link_->out();
    } else if (link_->Backlogged()) {
        left = std::min<int64_t>(left, BacklogLookNs);
    }
    const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    ppoll(fds, 3, &timeout, nullptr);
}

void TerminalDisplay::Wait(const Pc& pc, int64_t deadlineNs) {
    Service();
    if (redrawDue_) Draw(pc);
    if (!keys_.empty()) return;
    const int64_t now = MonotonicNs();
    if (now >= deadlineNs) return;
    int64_t wake = deadlineNs;
    if (decoder_.Pending()) wake = std::min(wake, escDeadlineNs_);
    if (writer_.HasBlinkingCells()) {
        const int64_t blink = NextBlinkChange(now);
        if (blink <= deadlineNs) wake = std::min(wake, blink);
    }
    if (session_) wake = std::min(wake, session_->NextCheckNs(now));
    Sleep(wake);
    if (writer_.HasBlinkingCells() && BlinkVisible(MonotonicNs()) != BlinkVisible(now)) redrawDue_ = true;
    Service();
    if (redrawDue_) Draw(pc);
}

void TerminalDisplay::TakeKeys(std::vector<uint16_t>& out) {
    Service();
    out.insert(out.end(), keys_.begin(), keys_.end());
    keys_.clear();
}

void TerminalDisplay::Service() {
    // The rest of a frame a slow link could not take at once goes on whenever there is room.
    if (link_->HoldsUnsent()) link_->Flush();
    ProcessSignals();
    ReadInput();
    if (decoder_.Pending() && MonotonicNs() >= escDeadlineNs_) decoder_.Expire(events_);
    HandleEvents();
    if (session_) CheckSession();
}

void TerminalDisplay::CheckSession() {
    if (!inTerminal_) return;
    if (link_->TakeSizeChange()) ReadSize();
    const SessionCheck check = session_->Check(MonotonicNs());
    if (check.end) End(1, check.message.c_str(), check.how);
    writer_.SetBanner(check.banner);
}

void TerminalDisplay::ProcessSignals() {
    if (!tty_) {
        // A board hangs up with SIGHUP (then SIGTERM): the first one ends the session.
        if (const int signal = TakeEndingSignal())
            End(SignalStatusBase + signal, nullptr, SessionEnd::ConnectionLost);
        return;
    }
    for (;;) {
        int number = 0;
        switch (TakeSignal(number)) {
            case SignalEvent::None:
                return;
            case SignalEvent::Terminate:
                End(SignalStatusBase + number, nullptr, SessionEnd::ConnectionLost);
            case SignalEvent::Suspend:
                Suspend();
                break;
            case SignalEvent::Continue:
                // Continued after a stop we did not make: the shell may have changed the settings.
                tty_->EnterRaw();
                ReadSize();
                break;
            case SignalEvent::Resize:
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
        if (session_) session_->TakeReplies(input_);
        if (result == ReadResult::Ended)
            End(InputEndedStatus, session_ ? "the connection ended" : "the terminal's input ended",
                SessionEnd::ConnectionLost);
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
                if (session_) session_->KeyTyped(MonotonicNs());
                break;
            case KeyAction::Interrupt:
                End(SignalStatusBase + SIGINT, nullptr, SessionEnd::Interrupted);
            case KeyAction::Quit:
                End(SignalStatusBase + SIGQUIT, nullptr, SessionEnd::Interrupted);
            case KeyAction::Suspend:
                Suspend();
                break;
        }
    }
}

// Job control exists only on the controlling terminal; elsewhere Ctrl-Z is ignored.
void TerminalDisplay::Suspend() {
    if (!tty_) return;
    LeaveTerminal(nullptr);
    StopSelf();
    EnterTerminal();
}

// The terminal has no tone generator: the bell stands for the speaker. Over a line, keys refused one
// after another (a paste into a full field) ring it once.
void TerminalDisplay::Tone(uint16_t hz) {
    if (hz == 0 || (session_ && bellInBurst_)) return;
    bell_ = true;
    bellInBurst_ = true;
}

void TerminalDisplay::Finish(Pc& pc, int status) {
    if (finished_) return;
    finished_ = true;
    // A slow link gets the last page too.
    if (session_) link_->Drain(1000);
    if (inTerminal_ && writer_.PageFits()) Draw(pc);
    // The last page stays readable on the main screen, where the user's shell continues; after a
    // failure the report follows there instead (the page is whatever the run had on screen).
    LeaveTerminal(ExitReport() ? nullptr : &pc);
    if (tty_) RemoveSignalHandlers();
    if (session_) {
        // A failure (a full disk under the out folder) is the applicant's to read too; the board's
        // log gets it on standard error as locally.
        if (const char* report = ExitReport()) WriteEndLine(report);
        if (session_->WaitsForKeyAtEnd()) AwaitKeyToDisconnect();
        link_->Drain(1000);
        link_->Release();
        session_->Ended(SessionEnd::Finished, status);
    }
}

// A line under the last page, on the free row below it when there is one.
void TerminalDisplay::WriteEndLine(std::string_view text) {
    std::string out = endRowUsed_ ? "\r\n" : "";
    out += text;
    link_->Write(out);
    endRowUsed_ = true;
}

// Nobody takes the caller over after the door: the last page stays until a key, or a minute, so that
// a client closing its window at the hang-up does not take it away unread.
void TerminalDisplay::AwaitKeyToDisconnect() {
    WriteEndLine(DisconnectPrompt);
    const int64_t deadline = MonotonicNs() + DisconnectWaitNs;
    for (;;) {
        if (link_->HoldsUnsent()) link_->Flush();
        std::string input;
        const ReadResult result = link_->Read(input);
        if (result == ReadResult::Ended) return;
        if (result == ReadResult::Data) {
            session_->TakeReplies(input);
            if (!input.empty()) return;
        }
        if (TakeEndingSignal() || MonotonicNs() >= deadline) return;
        Sleep(deadline);
    }
}

void TerminalDisplay::End(int status, const char* message, SessionEnd how) {
    finished_ = true;
    LeaveTerminal(nullptr);
    if (tty_) RemoveSignalHandlers();
    if (session_) {
        // The limits' reasons are for the applicant; a lost connection only for the board's log.
        if (message && (how == SessionEnd::TimeUp || how == SessionEnd::IdleUp)) {
            WriteEndLine(message);
            message = nullptr;
        }
        link_->Drain(how == SessionEnd::ConnectionLost ? 0 : 1000);
        link_->Release();
        session_->Ended(how, status);
    }
    if (message) std::fprintf(stderr, "appgen: %s\n", message);
    ExitProgram(status);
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
    return std::make_unique<TerminalDisplay>(std::move(tty), settings, std::move(early));
}

}  // namespace platform
