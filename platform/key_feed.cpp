// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/key_feed.h"

#include "platform/pc.h"

namespace platform {

void KeyFeed::SetScript(std::vector<uint16_t> keys) {
    script_.assign(keys.begin(), keys.end());
    host_.clear();
}

bool KeyFeed::TypeScriptKey() {
    if (script_.empty() || !PushKey(script_.front())) return false;
    script_.pop_front();
    return true;
}

bool KeyFeed::AddHostKey(uint16_t word) {
    if (host_.size() >= TypeAheadCapacity) return false;
    host_.push_back(word);
    return true;
}

void KeyFeed::MoveHostKeys() {
    if (!script_.empty()) return;
    while (!host_.empty() && PushKey(host_.front())) host_.pop_front();
}

}  // namespace platform
