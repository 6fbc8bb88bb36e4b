// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/notify.h"

#include <curl/curl.h>
#include <dlfcn.h>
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

// libcurl is loaded, not linked: the program starts where it is missing (a release archive on a
// bare system), and only --notify-url needs it. Debian has it under two names; either will do.
struct CurlCalls {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};
constexpr const char* CurlNames[] = {"curl_global_init",   "curl_easy_init",    "curl_easy_setopt",
                                     "curl_easy_perform",  "curl_easy_getinfo", "curl_easy_cleanup",
                                     "curl_easy_strerror", "curl_slist_append", "curl_slist_free_all"};
static_assert(sizeof(CurlCalls) == sizeof CurlNames);

const CurlCalls* LoadCurl() {
    static CurlCalls calls;
    static const bool loaded = [] {
        for (const char* soname : {"libcurl.so.4", "libcurl-gnutls.so.4"}) {
            void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (!library) continue;
            void** slot = reinterpret_cast<void**>(&calls);
            bool all = true;
            for (const char* name : CurlNames) all = (*slot++ = ::dlsym(library, name)) != nullptr && all;
            if (all) return calls.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
            ::dlclose(library);
        }
        return false;
    }();
    return loaded ? &calls : nullptr;
}

// Named by number: Debian 11's headers (the release archives') predate it.
constexpr auto ProtocolsByName = static_cast<CURLoption>(10318);

}  // namespace

bool WebhookAvailable() {
    return LoadCurl() != nullptr;
}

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
    const CurlCalls* c = LoadCurl();
    CURL* curl = c ? c->easy_init() : nullptr;
    if (!curl) return false;
    const std::string body = NoticeJson(notice);
    curl_slist* headers = c->slist_append(nullptr, "Content-Type: application/json");
    c->easy_setopt(curl, CURLOPT_URL, url_.c_str());
    c->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    c->easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    c->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    c->easy_setopt(curl, CURLOPT_TIMEOUT, SendTimeoutSeconds);
    c->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only the web, never file:// or the like; libcurl before 7.85 takes the older bit mask.
    if (c->easy_setopt(curl, ProtocolsByName, "http,https") != CURLE_OK)
        c->easy_setopt(curl, static_cast<CURLoption>(181), 3L);  // CURLOPT_PROTOCOLS: HTTP | HTTPS
    c->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    const CURLcode result = c->easy_perform(curl);
    long status = 0;
    c->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    c->slist_free_all(headers);
    c->easy_cleanup(curl);
    if (result != CURLE_OK || status < 200 || status >= 300) {
        log_("notification for application " + std::to_string(notice.id) + " failed: " +
             (result != CURLE_OK ? c->easy_strerror(result)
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
