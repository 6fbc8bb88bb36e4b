// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Terminal input bytes to the PC's BIOS keyboard words. Table-driven: escape sequences of the common
// terminals (CSI, SS3, the Linux console's function keys, modifier forms) map to extended keys;
// anything else that starts with ESC is swallowed up to its end and never typed as text. A letter with
// an accent, in UTF-8 or in code page 437, types its plain letters (é as e); other non-ASCII does nothing.
#include <array>
#include <cstdint>
#include <vector>

namespace platform::terminal {

enum class KeyAction : uint8_t {
    Key,        // word holds a BIOS keyboard word
    Interrupt,  // Ctrl-C
    Suspend,    // Ctrl-Z
    Quit,       // Ctrl-backslash
};

struct DecodedKey {
    KeyAction action;
    uint16_t word;
    bool operator==(const DecodedKey&) const = default;
};

class KeyDecoder {
  public:
    // delIsDelete: the terminal sends DEL for its Delete key and BS for Backspace (CTerm: SyncTERM);
    // otherwise DEL is Backspace, as most terminals send it.
    explicit KeyDecoder(bool delIsDelete = false) : delIsDelete_(delIsDelete) {}

    // Appends what the byte completes (nothing while a sequence is still open).
    void Feed(uint8_t byte, std::vector<DecodedKey>& out);
    // The ESC timeout passed with a sequence open: a lone ESC is the Esc key, a cut-off sequence is
    // dropped, except ESC [ 1, which is how SyncTERM 1.7 sends F1.
    void Expire(std::vector<DecodedKey>& out);
    // A sequence has started and waits for more bytes (the caller times it).
    bool Pending() const { return state_ != State::Ground; }

  private:
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, String, StringEscape, Skip, Text };

    void Finish(uint8_t finalByte, std::vector<DecodedKey>& out);
    void Reset();
    void TypeHeldAsCp437(std::vector<DecodedKey>& out);

    bool delIsDelete_;
    State state_ = State::Ground;
    bool ss3_ = false;
    bool privateMarker_ = false;  // a CSI with '<', '=', '>' or '?' is never a key
    bool intermediate_ = false;
    int firstParam_ = -1;  // -1: none given
    int paramIndex_ = 0;
    int length_ = 0;
    std::array<uint8_t, 4> held_{};  // a character's bytes so far (State::Text)
    int heldLength_ = 0;
    int heldNeeded_ = 0;
};

// Maximum bytes of one sequence before it is treated as garbage and skipped to its end.
inline constexpr int MaxSequenceLength = 32;

}  // namespace platform::terminal
