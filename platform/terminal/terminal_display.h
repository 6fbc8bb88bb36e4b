// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal display: presents the emulated PC over a terminal connection and decodes its keys.
// Waiting is done in ppoll, never spinning. On the controlling tty it also owns the line settings,
// the window-size signal and job control.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/connection.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/session.h"
#include "platform/terminal/terminal_writer.h"

namespace platform::terminal {

class Tty;

struct TerminalSettings {
    WriterOptions writer;
    int escDelayMs = 40;
    bool onAlternateScreen = false;  // the probe already took the terminal over
    size_t typeAheadKeys = 0;        // 0: the machine's own
};

// Exit statuses of the ways the terminal ends the program itself.
inline constexpr int InputEndedStatus = 1;
inline constexpr int SignalStatusBase = 128;  // 128 + the signal, as a shell reports it
// The end of a session no board takes over: the line shown and how long it waits for a key.
inline constexpr char DisconnectPrompt[] = "Press a key to disconnect.";
inline constexpr int64_t DisconnectWaitNs = 60'000'000'000;

// Settings from the environment: VASK_COLOURS, VASK_CHARSET, ESCDELAY. False with a message when a
// variable holds something unusable.
bool SettingsFromEnvironment(TerminalSettings& settings, std::string& error);
// What the terminal answered at start: the colour mode (unless VASK_COLOURS names one) and
// synchronized output.
void ApplyTerminalAnswers(const TerminalAnswers& answers, TerminalSettings& settings);

class TerminalDisplay final : public Display {
  public:
    // A tty connection is already in raw mode; earlyInput holds bytes that arrived before the
    // display existed. A remote session (a door) comes with its session.
    TerminalDisplay(std::unique_ptr<Connection> link, const TerminalSettings& settings,
                    std::string earlyInput, std::unique_ptr<Session> session = nullptr);
    ~TerminalDisplay() override;

    size_t TypeAheadKeys() const override { return settings_.typeAheadKeys; }
    void Start(Pc& pc) override;
    void Present(const Pc& pc, PresentMoment moment) override;
    void Wait(const Pc& pc, int64_t deadlineNs) override;
    void TakeKeys(std::vector<uint16_t>& out) override;
    void Tone(uint16_t hz) override;
    void Finish(Pc& pc, int status) override;

  private:
    bool BlinkVisible(int64_t now) const;
    int64_t NextBlinkChange(int64_t now) const;
    void Draw(const Pc& pc);
    void WaitForRoom(const Pc& pc);
    void Sleep(int64_t deadline);
    void Service();
    void ProcessSignals();
    void ReadInput();
    void HandleEvents();
    void ReadSize();
    void Suspend();
    void EnterTerminal();
    void LeaveTerminal(const Pc* reprint);
    void CheckSession();
    void AwaitKeyToDisconnect();
    void WriteEndLine(std::string_view text);
    [[noreturn]] void End(int status, const char* message, SessionEnd how);

    std::unique_ptr<Connection> link_;
    Tty* tty_ = nullptr;  // the same object as link_ when it is the controlling terminal
    std::unique_ptr<Session> session_;
    TerminalSettings settings_;
    TerminalWriter writer_;
    KeyDecoder decoder_;
    std::string input_;
    std::vector<DecodedKey> events_;
    std::vector<uint16_t> keys_;  // decoded, for the machine to take
    std::string frame_;

    int64_t startNs_ = 0;
    int64_t escDeadlineNs_ = 0;
    bool inTerminal_ = false;
    bool noticeShown_ = false;
    bool redrawDue_ = false;  // the terminal changed (size, resume) while the program waits
    bool bell_ = false;
    bool bellInBurst_ = false;  // a remote session rang one for the keys typed ahead
    bool finished_ = false;
    bool endRowUsed_ = false;  // the cursor left after a session stands on a row the page uses
};

}  // namespace platform::terminal
