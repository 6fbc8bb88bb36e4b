// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal display: presents the emulated PC over a terminal connection and decodes its keys.
// Waiting is done in ppoll, never spinning. When output may go and input is read is the connection's;
// what else differs between the controlling tty and a door is its session's.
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

struct TerminalSettings {
    WriterOptions writer;
    int escDelayMs = 40;
    bool delIsDelete = false;        // DEL is the Delete key, BS Backspace (a CTerm client)
    bool onAlternateScreen = false;  // the probe already took the terminal over
    size_t typeAheadKeys = 0;        // 0: the machine's own
    bool bellOncePerBurst = false;   // keys refused one after another ring once (a paste over a line)
    const char* inputEndedText = "the terminal's input ended";
};

// Settings from the environment: VASK_COLOURS, VASK_CHARSET, ESCDELAY. False with a message when a
// variable holds something unusable.
bool SettingsFromEnvironment(TerminalSettings& settings, std::string& error);
// What the terminal answered at start: the colour mode (unless VASK_COLOURS names one) and
// synchronized output.
void ApplyTerminalAnswers(const TerminalAnswers& answers, TerminalSettings& settings);

class TerminalDisplay final : public Display {
  public:
    // earlyInput holds bytes that arrived before the display existed; the session may refer to link.
    TerminalDisplay(std::unique_ptr<Connection> link, const TerminalSettings& settings,
                    std::string earlyInput, std::unique_ptr<Session> session);
    ~TerminalDisplay() override;

    size_t TypeAheadKeys() const override { return settings_.typeAheadKeys; }
    void Start(Pc& pc) override;
    void Present(const Pc& pc, PresentMoment moment) override;
    void Wait(const Pc& pc, int64_t deadlineNs) override;
    void TakeKeys(std::vector<uint16_t>& out) override;
    void Tone(uint16_t hz) override;
    void Finish(Pc& pc, const Ending& end) override;

  private:
    void Draw(const Pc& pc);
    void WaitForRoom(const Pc& pc);
    void Sleep(int64_t deadline);
    void Service();
    void ProcessSessionEvents();
    void ReadInput();
    void HandleEvents();
    void ReadSize();
    void Suspend();
    void EnterTerminal();
    void LeaveTerminal(const Pc* reprint);
    void CheckSession();
    [[noreturn]] void End(int status, const char* message, SessionEnd how);

    std::unique_ptr<Connection> link_;
    std::unique_ptr<Session> session_;  // after link_: it may refer to it
    TerminalSettings settings_;
    TerminalWriter writer_;
    KeyDecoder decoder_;
    std::string input_;
    std::vector<DecodedKey> events_;
    std::vector<uint16_t> keys_;  // decoded, for the machine to take
    std::string frame_;

    int64_t escDeadlineNs_ = 0;
    bool inTerminal_ = false;
    bool noticeShown_ = false;
    bool redrawDue_ = false;     // the terminal changed (size, resume) while the program waits
    int64_t redrawAfterNs_ = 0;  // the last frame went out just before this: the next waits for it
    bool bell_ = false;
    bool bellInBurst_ = false;  // rung for the keys typed ahead
    bool blinkShown_ = true;    // the blink phase of the frame on screen
    bool finishing_ = false;    // the last page goes out whatever the link holds
};

}  // namespace platform::terminal
