// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where keys come from before the BIOS buffer: the key script first, then the host's keys. Keys typed
// faster than the program reads wait in a type-ahead store in front of the BIOS buffer, which stays
// the 16-slot ring the program expects; a pasted page fits.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/key_ring.h"

namespace platform {

inline constexpr size_t TypeAheadCapacity = 16384;  // keys; beyond it the host's keys are dropped
// Room a burst of typed text (a paste) never takes, so that keys typed after a paste that was cut
// still get in; a command key (an extended key or Esc, which no paste holds) may always use it.
inline constexpr size_t PasteReserve = 64;
// A pause this long between keys ends a burst.
inline constexpr int64_t BurstGapNs = 250'000'000;

class KeyFeed {
  public:
    void SetScript(std::vector<uint16_t> keys);
    // Keys the store holds (a door keeps fewer: each refused key costs the program a beep's time).
    void SetCapacity(size_t keys) { capacity_ = keys; }
    bool ScriptLeft() const { return !script_.empty(); }
    // Types the next script key into the BIOS buffer; false when none is left or there is no room.
    bool TypeScriptKey(KeyRing& ring);

    // A key the host typed at arrivalNs; false when it is dropped: the store is full, or the key is text
    // in a burst that has filled the store up to its reserve (the rest of that paste is cut there).
    bool AddHostKey(uint16_t word, int64_t arrivalNs = 0);
    // Moves host keys into the BIOS buffer while it has room, once the script is typed.
    void MoveHostKeys(KeyRing& ring);
    size_t hostKeysWaiting() const { return host_.size(); }

  private:
    std::deque<uint16_t> script_;
    std::deque<uint16_t> host_;
    size_t capacity_ = TypeAheadCapacity;
    bool cutting_ = false;         // text keys are dropped until a pause
    bool burstInReserve_ = false;  // the burst began with the store already past its reserve line
    bool anyArrived_ = false;
    int64_t lastArrivalNs_ = 0;
};

}  // namespace platform
