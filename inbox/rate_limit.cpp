// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/rate_limit.h"

namespace inbox {

void RateLimit::Expire(std::deque<Clock::time_point>& events, Clock::time_point now) {
    while (!events.empty() && now - events.front() >= window_) events.pop_front();
}

int RateLimit::RetryAfter(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end()) return 0;
    Expire(found->second, now);
    if (static_cast<int>(found->second.size()) < limit_) return 0;
    const auto wait = std::chrono::ceil<std::chrono::seconds>(found->second.front() + window_ - now);
    return wait.count() > 0 ? static_cast<int>(wait.count()) : 1;
}

void RateLimit::Add(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Keys that went quiet are dropped now and then, so that many addresses cannot grow the table.
    if (now - lastSweep_ >= window_) {
        for (auto it = events_.begin(); it != events_.end();) {
            Expire(it->second, now);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    events_[key].push_back(now);
}

int RateLimit::Take(const std::string& key, Clock::time_point now) {
    const int wait = RetryAfter(key, now);
    if (wait == 0) Add(key, now);
    return wait;
}

void RateLimit::Clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    events_.erase(key);
}

}  // namespace inbox
