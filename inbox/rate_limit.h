// SPDX-License-Identifier: GPL-2.0-or-later
// Counts events per key (an address, a reviewer's name) over a sliding window; thread-safe.
#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace inbox {

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    RateLimit(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

    // 0 when one more event is allowed now; otherwise the seconds until it is.
    int RetryAfter(const std::string& key, Clock::time_point now = Clock::now());
    void Add(const std::string& key, Clock::time_point now = Clock::now());
    // Both at once: counts the event when it is allowed.
    int Take(const std::string& key, Clock::time_point now = Clock::now());
    void Clear(const std::string& key);

  private:
    void Expire(std::deque<Clock::time_point>& events, Clock::time_point now);
    int limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
    Clock::time_point lastSweep_{};
};

}  // namespace inbox
