// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_display.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/exit.h"
#include "platform/key_script.h"
#include "platform/render/vga_renderer.h"
#include "platform/terminal/signals.h"

namespace platform::terminal {

namespace {

constexpr int64_t FrameNs = int64_t{FrameMicroseconds} * 1000;
constexpr int64_t BlinkNs = FrameNs * int64_t{CharacterBlinkFrames};
constexpr int ProbeTimeoutMs = 300;
constexpr int64_t PollHoldNs = 250'000'000;

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

bool SettingsFromEnvironment(TerminalSettings& settings, std::string& error) {
    const char* colours = Env("VASK_COLOURS");
    if (colours && !ParseColourMode(colours)) {
        error =
            std::string("unknown colour mode '") + colours + "' in VASK_COLOURS (palette, truecolor or 16)";
        return false;
    }

    const std::string_view charset = Env("VASK_CHARSET") ? Env("VASK_CHARSET") : "utf8";
    if (charset == "cp437") {
        settings.writer.charset = Charset::Cp437;
    } else if (charset == "utf8" || charset == "utf-8") {
        settings.writer.charset = Charset::Utf8;
    } else {
        error = "unknown character set '" + std::string(charset) + "' in VASK_CHARSET (utf8 or cp437)";
        return false;
    }

    // ESCDELAY as curses reads it: milliseconds a lone ESC waits for the rest of a sequence.
    if (const char* delay = Env("ESCDELAY")) {
        char* end = nullptr;
        const long ms = std::strtol(delay, &end, 10);
        if (*end == '\0' && ms > 0) settings.escDelayMs = static_cast<int>(std::min(ms, 1000L));
    }

    if (const char* keysPath = Env("VASK_KEYS")) {
        const KeyScript script = ReadKeyScriptFile(keysPath);
        if (!script.error.empty()) {
            error = script.error;
            return false;
        }
        settings.scriptKeys.assign(script.keys.begin(), script.keys.end());
    }
    return true;
}

void ApplyTerminalAnswers(const TerminalAnswers& answers, TerminalSettings& settings) {
    settings.writer.colours = ChooseColourMode(Env("VASK_COLOURS"), Env("COLORTERM"), Env("TERM"), answers);
    settings.writer.synchronizedOutput = answers.synchronized;
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<Tty> tty, TerminalSettings settings, std::string earlyInput)
    : tty_(std::move(tty)),
      settings_(std::move(settings)),
      writer_(settings_.writer),
      input_(std::move(earlyInput)) {
    startNs_ = Now();
}

TerminalDisplay::~TerminalDisplay() {
    LeaveTerminal(nullptr);
    RemoveSignalHandlers();
}

int64_t TerminalDisplay::Now() const {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The VGA blinks on its own clock, whatever the program does: frames counted from the start.
bool TerminalDisplay::BlinkVisible(int64_t now) const {
    return CharacterBlinkOn(static_cast<uint64_t>((now - startNs_) / FrameNs));
}

int64_t TerminalDisplay::NextBlinkChange(int64_t now) const {
    return startNs_ + ((now - startNs_) / BlinkNs + 1) * BlinkNs;
}

// Retraces come at fixed times; a program that took longer than a frame waits for the next one.
int64_t TerminalDisplay::NextFrameStart(int64_t now) const {
    return startNs_ + ((now - startNs_) / FrameNs + 1) * FrameNs;
}

void TerminalDisplay::Start(Pc&) {
    EnterTerminal();
    std::string early;
    early.swap(input_);
    for (const char byte : early) {
        decoder_.Feed(static_cast<uint8_t>(byte), events_);
    }
    if (decoder_.Pending()) escDeadlineNs_ = Now() + int64_t{settings_.escDelayMs} * 1000000;
}

void TerminalDisplay::EnterTerminal() {
    if (inTerminal_) return;
    tty_->EnterRaw();
    InstallSignalHandlers(tty_->fd(), tty_->saved(), RestoreSequence(settings_.writer));
    SetRestoreArmed(true);
    tty_->Write(TakeOverSequence());
    inTerminal_ = true;
    noticeShown_ = false;
    ReadSize();
}

void TerminalDisplay::LeaveTerminal(const Pc* reprint) {
    if (!inTerminal_) return;
    inTerminal_ = false;
    std::string out = RestoreSequence(settings_.writer);
    if (reprint) writer_.RenderFinalPage(*reprint, out);
    tty_->Write(out);
    tty_->LeaveRaw();
    SetRestoreArmed(false);
}

void TerminalDisplay::ReadSize() {
    int columns = Columns, rows = Rows;
    if (!tty_->Size(columns, rows)) columns = Columns, rows = Rows;
    writer_.SetTerminalSize(columns, rows);
    noticeShown_ = false;
    redrawDue_ = true;
}

void TerminalDisplay::Present(Pc& pc) {
    if (!inTerminal_) return;
    WaitForRoom(pc);
    redrawDue_ = false;
    frame_.clear();
    writer_.RenderFrame(pc, BlinkVisible(Now()), frame_);
    if (bell_) frame_ += '\a';
    bell_ = false;
    if (!frame_.empty()) tty_->Write(frame_);
}

// A terminal smaller than the page holds the program with a notice until it has grown.
void TerminalDisplay::WaitForRoom(Pc& pc) {
    while (inTerminal_ && !writer_.PageFits()) {
        if (!noticeShown_) {
            frame_.clear();
            writer_.RenderNotice(frame_);
            tty_->Write(frame_);
            noticeShown_ = true;
        }
        Sleep(Now() + 1000000000);
        Service(pc);
    }
}

void TerminalDisplay::Sleep(int64_t deadline) {
    const int64_t left = std::max<int64_t>(deadline - Now(), 0);
    pollfd fds[2] = {{tty_->fd(), POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    ppoll(fds, SignalWakeFd() >= 0 ? 2 : 1, &timeout, nullptr);
}

void TerminalDisplay::WaitUntil(Pc& pc, int64_t deadline, bool stopOnKey) {
    for (;;) {
        Service(pc);
        if (redrawDue_) Present(pc);
        if (stopOnKey && !KeyBufferEmpty()) return;
        const int64_t now = Now();
        if (now >= deadline) return;
        int64_t wake = deadline;
        if (decoder_.Pending()) wake = std::min(wake, escDeadlineNs_);
        if (writer_.HasBlinkingCells()) {
            const int64_t blink = NextBlinkChange(now);
            if (blink <= deadline) wake = std::min(wake, blink);
        }
        Sleep(wake);
        if (writer_.HasBlinkingCells() && BlinkVisible(Now()) != BlinkVisible(now)) redrawDue_ = true;
    }
}

void TerminalDisplay::Service(Pc& pc) {
    ProcessSignals(pc);
    ReadInput(pc);
    if (decoder_.Pending() && Now() >= escDeadlineNs_) decoder_.Expire(events_);
    HandleEvents(pc);
    MoveKeys();
}

void TerminalDisplay::ProcessSignals(Pc&) {
    for (;;) {
        int number = 0;
        switch (TakeSignal(number)) {
            case SignalEvent::None:
                return;
            case SignalEvent::Terminate:
                End(SignalStatusBase + number, nullptr);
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

void TerminalDisplay::ReadInput(Pc&) {
    for (;;) {
        input_.clear();
        const ReadResult result = tty_->Read(input_);
        if (result == ReadResult::Ended) End(InputEndedStatus, "the terminal's input ended");
        if (result == ReadResult::Nothing) return;
        for (const char byte : input_) decoder_.Feed(static_cast<uint8_t>(byte), events_);
        if (decoder_.Pending()) escDeadlineNs_ = Now() + int64_t{settings_.escDelayMs} * 1000000;
    }
}

void TerminalDisplay::HandleEvents(Pc&) {
    std::vector<DecodedKey> events;
    events.swap(events_);
    for (const DecodedKey& event : events) {
        switch (event.action) {
            case KeyAction::Key:
                if (typed_.size() < TypeAheadLimit) typed_.push_back(event.word);
                break;
            case KeyAction::Interrupt:
                End(SignalStatusBase + SIGINT, nullptr);
            case KeyAction::Quit:
                End(SignalStatusBase + SIGQUIT, nullptr);
            case KeyAction::Suspend:
                Suspend();
                break;
        }
    }
}

// Keys from the keyboard reach the BIOS buffer as on the PC, whenever there is room, but only once
// the key script has been typed.
void TerminalDisplay::MoveKeys() {
    if (!settings_.scriptKeys.empty()) return;
    while (!typed_.empty() && PushKey(typed_.front())) typed_.pop_front();
}

bool TerminalDisplay::TypeScriptKey(const Pc& pc, KeyWait how) {
    if (settings_.scriptKeys.empty() || !KeyBufferEmpty() || how == KeyWait::Peek) return false;
    if (how == KeyWait::Poll && pc.emptyPolls < 2) return false;
    PushKey(settings_.scriptKeys.front());
    settings_.scriptKeys.pop_front();
    return true;
}

void TerminalDisplay::Suspend() {
    LeaveTerminal(nullptr);
    StopSelf();
    EnterTerminal();
}

void TerminalDisplay::WaitRetrace(Pc& pc) {
    Present(pc);
    const int64_t next = NextFrameStart(Now());
    WaitUntil(pc, next, false);
    ++pc.frame;
    pc.elapsedUs = static_cast<uint64_t>((next - startNs_) / 1000);
    ++waitsSincePoll_;
}

void TerminalDisplay::Delay(Pc& pc, uint32_t us) {
    Present(pc);
    WaitUntil(pc, Now() + int64_t{us} * 1000, false);
    pc.elapsedUs += us;
    ++waitsSincePoll_;
}

void TerminalDisplay::PumpKeys(Pc& pc, KeyWait how) {
    Service(pc);
    if (!KeyBufferEmpty() || TypeScriptKey(pc, how)) return;
    switch (how) {
        case KeyWait::Peek:
            return;
        case KeyWait::Poll:
            // A program that polls again without waiting in between can see nothing but a key: hold
            // it until one comes (returning now and then), instead of letting it spin.
            if (waitsSincePoll_ == 0 && pc.emptyPolls >= 2) {
                Present(pc);
                WaitUntil(pc, Now() + PollHoldNs, true);
            }
            waitsSincePoll_ = 0;
            return;
        case KeyWait::Read:
            Present(pc);
            while (KeyBufferEmpty()) {
                if (TypeScriptKey(pc, how)) break;
                WaitUntil(pc, Now() + 1000000000, true);
            }
            ++waitsSincePoll_;
            return;
    }
}

// The terminal has no tone generator: the bell stands for the speaker.
void TerminalDisplay::Tone(Pc& pc, uint16_t, uint32_t ms) {
    bell_ = true;
    Delay(pc, ms * 1000);
}

void TerminalDisplay::Finish(Pc& pc, int) {
    if (finished_) return;
    finished_ = true;
    if (inTerminal_ && writer_.PageFits()) Present(pc);
    // The last page stays readable on the main screen, where the user's shell continues; after a
    // failure the report follows there instead (the page is whatever the run had on screen).
    LeaveTerminal(ExitReport() ? nullptr : &pc);
    RemoveSignalHandlers();
}

void TerminalDisplay::End(int status, const char* message) {
    finished_ = true;
    LeaveTerminal(nullptr);
    RemoveSignalHandlers();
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
    return std::make_unique<TerminalDisplay>(std::move(tty), std::move(settings), std::move(early));
}

}  // namespace platform
