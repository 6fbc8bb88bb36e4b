// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A door's session over the terminal display: the client's font and palette as the CTerm probe found
// them, the minutes left and the inactivity limit with their warnings, and the log line at the end.
#include <array>
#include <ctime>

#include "door/cterm.h"
#include "door/session_clock.h"
#include "platform/door/door_display.h"
#include "platform/terminal/session.h"

namespace platform::door_display {

class DoorSession final : public terminal::Session {
  public:
    // fontSlot: the client's first free font slot (0: not known, no font is loaded).
    DoorSession(const DoorSetup& setup, const door::CtermAbilities& client, bool cterm, int fontSlot,
                int64_t nowNs);

    std::string TakeOver() override;
    std::string GiveBack() override;
    void BeforeFrame(const Pc& pc, std::string& out) override;
    void TakeReplies(std::string& input) override;
    bool ShowsProgramGlyphs() const override { return LoadsFonts(); }
    bool WaitsForKeyAtEnd() const override { return setup_.ownServer; }
    void KeyTyped(int64_t nowNs) override;
    int64_t NextCheckNs(int64_t nowNs) const override;
    terminal::SessionCheck Check(int64_t nowNs) override;
    void Ended(terminal::SessionEnd how, int status) override;

  private:
    bool LoadsFonts() const {
        return cterm_ && client_.loadableFonts && client_.fontSelection && fontSlot_ > 0 && !fontRefused_;
    }

    DoorSetup setup_;
    door::CtermAbilities client_;
    bool cterm_;
    int fontSlot_;
    bool fontRefused_ = false;  // the client could not select the font (a mode of another cell height)
    int reportsAwaited_ = 0;    // Font State Reports asked for and not yet read
    std::string heldInput_;
    door::SessionClock clock_;
    std::time_t started_;
    std::array<GlyphBitmap, 256> fontSent_{};
    bool fontLoaded_ = false;  // the client shows fontSent_
    bool timeWarned_ = false;
    bool idleWarned_ = false;
    bool ended_ = false;
};

// The texts the applicant reads.
inline constexpr char TimeWarningText[] = "Your time on the board ends in a minute.";
inline constexpr char IdleWarningText[] = "No key for a while: the session ends in 30 seconds.";
inline constexpr char TimeUpText[] = "Your time on the board is up; the session ends.";

}  // namespace platform::door_display
