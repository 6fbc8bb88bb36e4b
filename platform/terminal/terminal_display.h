// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal display: presents the emulated PC in the terminal the program runs in and types its
// keys. A 70 Hz frame clock of real time paces the program; waiting is done in ppoll, never spinning.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/terminal_writer.h"
#include "platform/terminal/tty.h"

namespace platform::terminal {

struct TerminalSettings {
    WriterOptions writer;
    int escDelayMs = 40;
    std::deque<uint16_t> scriptKeys;  // VASK_KEYS: typed when the program waits, before the keyboard
    bool onAlternateScreen = false;   // the probe already took the terminal over
};

// Exit statuses of the ways the terminal ends the program itself.
inline constexpr int InputEndedStatus = 1;
inline constexpr int SignalStatusBase = 128;  // 128 + the signal, as a shell reports it
// Keys typed ahead beyond the BIOS buffer wait here; more than this are dropped.
inline constexpr size_t TypeAheadLimit = 64;

// Settings from the environment: VASK_COLOURS, VASK_CHARSET, ESCDELAY, VASK_KEYS. False with a
// message when a variable holds something unusable.
bool SettingsFromEnvironment(TerminalSettings& settings, std::string& error);
// What the terminal answered at start: the colour mode (unless VASK_COLOURS names one) and
// synchronized output.
void ApplyTerminalAnswers(const TerminalAnswers& answers, TerminalSettings& settings);

class TerminalDisplay final : public Display {
  public:
    // tty is already in raw mode; earlyInput holds bytes that arrived before the display existed.
    TerminalDisplay(std::unique_ptr<Tty> tty, TerminalSettings settings, std::string earlyInput);
    ~TerminalDisplay() override;

    void Start(Pc& pc) override;
    void WaitRetrace(Pc& pc) override;
    void Delay(Pc& pc, uint32_t us) override;
    void PumpKeys(Pc& pc, KeyWait how) override;
    void Tone(Pc& pc, uint16_t hz, uint32_t ms) override;
    void Finish(Pc& pc, int status) override;

  private:
    int64_t Now() const;
    bool BlinkVisible(int64_t now) const;
    int64_t NextBlinkChange(int64_t now) const;
    int64_t NextFrameStart(int64_t now) const;
    void Present(Pc& pc);
    void WaitForRoom(Pc& pc);
    void WaitUntil(Pc& pc, int64_t deadline, bool stopOnKey);
    void Sleep(int64_t deadline);
    void Service(Pc& pc);
    void ProcessSignals(Pc& pc);
    void ReadInput(Pc& pc);
    void HandleEvents(Pc& pc);
    void MoveKeys();
    bool TypeScriptKey(const Pc& pc, KeyWait how);
    void ReadSize();
    void Suspend();
    void EnterTerminal();
    void LeaveTerminal(const Pc* reprint);
    [[noreturn]] void End(int status, const char* message);

    std::unique_ptr<Tty> tty_;
    TerminalSettings settings_;
    TerminalWriter writer_;
    KeyDecoder decoder_;
    std::string input_;
    std::vector<DecodedKey> events_;
    std::deque<uint16_t> typed_;  // keys from the keyboard waiting for room in the BIOS buffer
    std::string frame_;

    int64_t startNs_ = 0;
    int64_t escDeadlineNs_ = 0;
    int waitsSincePoll_ = 0;  // frames, delays and key reads since the program last polled
    bool inTerminal_ = false;
    bool noticeShown_ = false;
    bool redrawDue_ = false;  // the terminal changed (size, resume) while the program waits
    bool bell_ = false;
    bool finished_ = false;
};

}  // namespace platform::terminal
