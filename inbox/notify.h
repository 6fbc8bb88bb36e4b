// SPDX-License-Identifier: GPL-2.0-or-later
// Telling the group of each new application, on a thread of its own so that a slow or absent
// receiver never holds intake: a JSON POST to a webhook, retried with back-off, and/or a command run
// with the file's path.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace inbox {

struct Notice {
    int64_t id = 0;
    std::string source, handle, positions, path;
};

// The webhook's body. "content" is what Discord's webhooks show, "text" what Slack's and Matrix's
// hookshot generic webhooks show; the other fields are for a receiver of one's own.
std::string NoticeJson(const Notice& notice);

// Whether the webhook can be sent: libcurl is loaded from the system on first use.
bool WebhookAvailable();

class Notifier {
  public:
    Notifier(std::string url, std::string command, std::function<void(const std::string&)> log);
    ~Notifier();
    Notifier(const Notifier&) = delete;

    bool Active() const { return !url_.empty() || !command_.empty(); }
    void Start();
    void Post(Notice notice);
    // Sends what is queued (tries each once more), then the thread ends.
    void Stop();

  private:
    struct Pending {
        Notice notice;
        int attempts = 0;
        std::chrono::steady_clock::time_point due;
    };
    void Run();
    bool Send(const Notice& notice);
    void RunCommand(const Notice& notice);

    std::string url_, command_;
    std::function<void(const std::string&)> log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace inbox
