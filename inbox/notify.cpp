// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/notify.h"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "inbox/http_types.h"

extern char** environ;

namespace inbox {

namespace {

constexpr int MostAttempts = 8;  // 1 s, 2 s, 4 s ... about four minutes in all
constexpr size_t MostQueued = 1000;
constexpr long SendTimeoutSeconds = 10;
constexpr int CommandSeconds = 60;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

std::string NoticeJson(const Notice& notice) {
    std::string positions;
    for (const char c : notice.positions) positions += c == '\n' ? std::string(", ") : std::string(1, c);
    const std::string text = "New application from " + notice.handle + " (" + notice.source + ")" +
                             (positions.empty() ? std::string() : ": " + positions);
    return "{\"content\": " + JsonString(text) + ", \"text\": " + JsonString(text) +
           ", \"id\": " + std::to_string(notice.id) + ", \"source\": " + JsonString(notice.source) +
           ", \"handle\": " + JsonString(notice.handle) + ", \"file\": " + JsonString(notice.path) + "}";
}

Notifier::Notifier(std::string url, std::string command, std::function<void(const std::string&)> log)
    : url_(std::move(url)), command_(std::move(command)), log_(std::move(log)) {}

Notifier::~Notifier() {
    Stop();
}

void Notifier::Start() {
    if (Active()) thread_ = std::thread([this] { Run(); });
}

void Notifier::Post(Notice notice) {
    if (!Active()) return;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= MostQueued) {
            log_("notification for application " + std::to_string(notice.id) + " dropped: too many waiting");
            return;
        }
        queue_.push_back({std::move(notice), 0, std::chrono::steady_clock::now()});
    }
    wake_.notify_one();
}

void Notifier::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

bool Notifier::Send(const Notice& notice) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    const std::string body = NoticeJson(notice);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, SendTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status < 200 || status >= 300) {
        log_("notification for application " + std::to_string(notice.id) + " failed: " +
             (result != CURLE_OK ? curl_easy_strerror(result)
                                 : "the receiver answered " + std::to_string(status)));
        return false;
    }
    return true;
}

// The command gets the path as its one argument, with no shell between: nothing in a file name can
// become a command.
void Notifier::RunCommand(const Notice& notice) {
    if (command_.empty() || notice.path.empty()) return;
    char* argv[] = {const_cast<char*>(command_.c_str()), const_cast<char*>(notice.path.c_str()), nullptr};
    pid_t child = 0;
    if (const int error = posix_spawn(&child, command_.c_str(), nullptr, nullptr, argv, environ);
        error != 0) {
        log_("cannot run " + command_ + ": " + std::strerror(error));
        return;
    }
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == CommandSeconds * 10) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            log_(command_ + " took over a minute and was ended");
            return;
        }
        ::usleep(100000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        log_(command_ + " " + notice.path + " ended with status " + std::to_string(WEXITSTATUS(status)));
}

void Notifier::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (stopping_) return;
            wake_.wait(lock);
            continue;
        }
        Pending next = queue_.front();
        const auto now = std::chrono::steady_clock::now();
        if (next.due > now && !stopping_) {
            wake_.wait_until(lock, next.due);
            continue;
        }
        queue_.pop_front();
        lock.unlock();
        if (next.attempts == 0) RunCommand(next.notice);
        const bool sent = url_.empty() || Send(next.notice);
        lock.lock();
        if (!sent && ++next.attempts < MostAttempts && !stopping_) {
            next.due = std::chrono::steady_clock::now() + std::chrono::seconds(1 << (next.attempts - 1));
            queue_.push_back(std::move(next));
        } else if (!sent) {
            log_("notification for application " + std::to_string(next.notice.id) + " given up");
        }
    }
}

}  // namespace inbox
