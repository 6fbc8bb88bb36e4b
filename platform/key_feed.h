// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where keys come from before the BIOS buffer: the key script first, then the host's keys. Keys typed
// faster than the program reads wait in a type-ahead store in front of the BIOS buffer, which stays
// the 16-slot ring the program expects; a pasted page fits.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

inline constexpr size_t TypeAheadCapacity = 16384;  // keys; beyond it the host's keys are dropped

class KeyFeed {
  public:
    void SetScript(std::vector<uint16_t> keys);
    bool ScriptLeft() const { return !script_.empty(); }
    // Types the next script key into the BIOS buffer; false when none is left or there is no room.
    bool TypeScriptKey();

    // A key the host typed; false when the store is full and the key is dropped.
    bool AddHostKey(uint16_t word);
    // Moves host keys into the BIOS buffer while it has room, once the script is typed.
    void MoveHostKeys();
    size_t hostKeysWaiting() const { return host_.size(); }

  private:
    std::deque<uint16_t> script_;
    std::deque<uint16_t> host_;
};

}  // namespace platform
