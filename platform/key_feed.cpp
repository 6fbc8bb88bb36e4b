// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/key_feed.h"

namespace platform {

void KeyFeed::SetScript(std::vector<uint16_t> keys) {
    script_.assign(keys.begin(), keys.end());
    host_.clear();
}

bool KeyFeed::TypeScriptKey(KeyRing& ring) {
    if (script_.empty() || !ring.Push(script_.front())) return false;
    script_.pop_front();
    return true;
}

bool KeyFeed::AddHostKey(uint16_t word, int64_t arrivalNs) {
    const bool sameBurst = anyArrived_ && arrivalNs - lastArrivalNs_ < BurstGapNs;
    anyArrived_ = true;
    lastArrivalNs_ = arrivalNs;
    const size_t reserve = capacity_ / 4 < PasteReserve ? capacity_ / 4 : PasteReserve;
    if (!sameBurst) {
        cutting_ = false;
        burstInReserve_ = host_.size() >= capacity_ - reserve;
    }
    if (host_.size() >= capacity_) return false;
    const uint8_t ascii = word & 0xFF;
    const bool command = ascii == 0 || ascii == 0xE0 || ascii == 0x1B;
    if (!command && (cutting_ || (!burstInReserve_ && host_.size() >= capacity_ - reserve))) {
        cutting_ = true;
        return false;
    }
    host_.push_back(word);
    return true;
}

void KeyFeed::MoveHostKeys(KeyRing& ring) {
    if (!script_.empty()) return;
    while (!host_.empty() && ring.Push(host_.front())) host_.pop_front();
}

}  // namespace platform
