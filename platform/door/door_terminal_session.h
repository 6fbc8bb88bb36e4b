// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A door's session over the terminal display: the client's take-over and give-back, its font and
// palette as the CTerm probe found them, a slow link's backlog, the minutes left and the inactivity
// limit with their warnings, and the end (a line for the caller, a key awaited when no board takes over).
#include <array>

#include "door/cterm.h"
#include "door/session_clock.h"
#include "platform/door/door_display.h"
#include "platform/door/door_link.h"
#include "platform/terminal/session.h"

namespace platform::door_display {

class DoorTerminalSession final : public terminal::Session {
  public:
    // fontSlot: the client's first free font slot (0: not known, no font is loaded).
    DoorTerminalSession(DoorLink& link, const DoorSetup& setup, const door::CtermAbilities& client,
                        bool cterm, int fontSlot, int64_t nowNs);

    void Enter(const terminal::TerminalWriter& writer, bool onAlternateScreen) override;
    void Leave(terminal::TerminalWriter& writer, const Pc* reprint) override;
    terminal::SessionEvent Next() override;
    terminal::SessionCheck Check(int64_t nowNs) override;
    bool HasJobControl() const override { return false; }
    void Stop() override {}
    void AddWaits(int64_t nowNs, std::array<pollfd, 2>& fds, int64_t& wakeNs) override;
    terminal::SessionEnd InputEnd() const override { return link_.EndReason(); }
    bool InputPaused(int64_t nowNs) const override { return nowNs < link_.InputPausedUntil(); }
    bool MayWrite() override;
    void Drain(int timeoutMs) override { link_.Drain(timeoutMs); }
    void BeforeFrame(const Pc& pc, terminal::TerminalWriter& writer, std::string& out) override;
    void TakeReplies(std::string& input) override;
    void KeyTyped(int64_t nowNs) override;
    bool Close(terminal::SessionEnd how, const char* line) override;

    // The client shows the program's glyphs from a font of its own; otherwise the writer sends code
    // page stand-ins.
    bool ShowsProgramGlyphs() const { return LoadsFonts(); }
    // When the limits next need a look (MonotonicNs).
    int64_t NextCheckNs(int64_t nowNs) const;

  private:
    bool LoadsFonts() const {
        return cterm_ && client_.loadableFonts && client_.fontSelection && fontSlot_ > 0 && !fontRefused_;
    }

    // A line under the last page, on the free row below it when there is one.
    void WriteEndLine(std::string_view text);
    void AwaitKey(std::string_view prompt, int64_t waitNs);

    DoorLink& link_;
    DoorSetup setup_;
    door::CtermAbilities client_;
    bool cterm_;
    int fontSlot_;
    bool fontRefused_ = false;  // the client could not select the font (a mode of another cell height)
    int reportsAwaited_ = 0;    // Font State Reports asked for and not yet read
    std::string heldInput_;
    door::SessionClock clock_;
    std::array<GlyphBitmap, 256> fontSent_{};
    bool fontLoaded_ = false;  // the client shows fontSent_
    enum class FontChoice { Open, Send, StandIns } fontChoice_ = FontChoice::Open;
    bool timeWarned_ = false;
    bool idleWarned_ = false;
    bool entered_ = false;
    bool endRowUsed_ = false;  // the cursor left after the session stands on a row the page uses
    // The link's speed, from how long the last large frame took to cross it (0: not known yet).
    double bytesPerSecond_ = 0;
    int64_t burstStartNs_ = 0;  // when the frame in flight started, 0 when none is
    uint64_t burstStartBytes_ = 0;
};

// The texts the applicant reads.
inline constexpr char TimeWarningText[] = "Your time on the board ends in a minute.";
inline constexpr char IdleWarningText[] = "No key for a while: the session ends in 30 seconds.";
inline constexpr char TimeUpText[] = "Your time on the board is up; the session ends.";
// The end of a session no board takes over: the line shown and how long it waits for a key.
inline constexpr char DisconnectPrompt[] = "Press a key to disconnect.";
inline constexpr int64_t DisconnectWaitNs = 60'000'000'000;
// The end of a session under a board, which clears the screen as soon as the door returns.
inline constexpr char ReturnPrompt[] = "Press a key to return to the board.";

}  // namespace platform::door_display
