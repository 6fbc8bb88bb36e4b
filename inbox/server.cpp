// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>

#include "inbox/application_check.h"
#include "inbox/limits.h"

namespace inbox {

// Created on the first callback of a request and deleted in OnCompleted; libmicrohttpd hands the
// same pointer back through the context on every later callback of that request.
struct Server::Call {
    std::string method, url;
    std::string body;
    // Set when an application body would pass MaxApplicationBytes or the post processor refuses
    // more form data; further bytes are then dropped and a 413 is answered once the upload ends.
    bool tooLarge = false;
    // Once true, later callbacks only swallow upload data, because a response has been queued or
    // is about to be.
    bool answered = false;
    // Only for POSTs outside /applications; owned by the call and destroyed in OnCompleted.
    MHD_PostProcessor* post = nullptr;
    // Review POSTs collect their fields here; an application only gets "address", the caller's
    // address used for the rate limit and stored with it.
    std::map<std::string, std::string> form;
    // Running total of value bytes over all FormField chunks, compared against MaxFormBytes.
    size_t formBytes = 0;
    // An application waiting for its commit: the writer fills the answer, then resumes the connection.
    bool suspended = false;
    // Atomic because the intake's completion callback sets it, while the daemon's thread reads it
    // after the connection resumes.
    std::atomic<bool> ready{false};
    // Filled by TakeApplication, or by its completion callback, and sent once ready is true.
    Response response;
};

namespace {

// Added to every response Answer builds and to every cached page file.
constexpr const char* SecurityHeaders[][2] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};
// Only review responses get this policy; with default-src 'none' and no script-src they run no
// script, and styles and fonts load only from this origin.
constexpr const char* ReviewPolicy =
    "default-src 'none'; style-src 'self'; font-src 'self'; form-action 'self'; frame-ancestors 'none'";

// Picks a type by file ending, first match wins; "kit.wasm" gives application/wasm, "notes.txt.gz"
// gives application/gzip, and any other ending gives application/octet-stream.
const char* ContentType(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".css", "text/css"},
        {".txt", "text/plain; charset=utf-8"},
        {".woff2", "font/woff2"},
        {".gz", "application/gzip"},
    };
    for (const auto& [ending, type] : types) {
        const size_t n = std::strlen(ending);
        // A path shorter than the ending is skipped first, so compare never gets an offset below
        // zero.
        if (path.size() >= n && path.compare(path.size() - n, n, ending) == 0) return type;
    }
    return "application/octet-stream";
}

// Only plain names under the page's folder: no dot files, no "..", no odd bytes.
bool IsPagePath(const std::string& path) {
    // Over 200 bytes is refused outright.
    if (path.empty() || path.size() > 200) return false;
    // True when the next character begins a segment; it starts true, so a leading '/' or '.' is
    // refused.
    bool segmentStart = true;
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.' || c == '/';
        // A segment may not begin with '.' or '/': this refuses "..", ".env", "a//b" and "/x",
        // while "js/app.js" passes.
        if (!plain || (segmentStart && (c == '.' || c == '/'))) return false;
        segmentStart = c == '/';
    }
    // A trailing slash leaves segmentStart true, so "js/" is refused.
    return !segmentStart;
}

// Returns "?" when the library gives no address or the family is neither IPv4 nor IPv6.
std::string ClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    // An absent header and an empty one both come back as "".
    return value ? value : "";
}

// The caller's address: the peer's, or behind a trusted proxy the last address the proxy put in
// X-Forwarded-For (the one it saw; anything before it is what the caller claimed). `secure` says
// whether the proxy took the request over TLS.
std::string CallerAddress(MHD_Connection* connection, const std::vector<std::string>& trustedProxies,
                          bool* secure = nullptr) {
    std::string peer = ClientAddress(connection);
    if (secure) *secure = false;
    // From an untrusted peer the forwarding headers are ignored and the peer's own address is
    // used.
    if (std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) return peer;
    if (secure) *secure = Header(connection, "X-Forwarded-Proto") == "https";
    const std::string forwarded = Header(connection, "X-Forwarded-For");
    const size_t comma = forwarded.rfind(',');
    const size_t start = forwarded.find_first_not_of(" \t", comma == std::string::npos ? 0 : comma + 1);
    // An absent header, or one that is blank after the last comma, falls back to the proxy's own
    // address.
    if (start == std::string::npos) return peer;
    // Trailing blanks are cut as well; start already points past any leading ones.
    return forwarded.substr(start, forwarded.find_last_not_of(" \t") + 1 - start);
}

// Called per chunk of a decoded field; returning MHD_NO makes MHD_post_process fail, which
// OnRequest turns into tooLarge. A repeated key has its values appended into one string.
MHD_Result FormField(void* context, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                     const char* data, uint64_t, size_t size) {
    auto* call = static_cast<Server::Call*>(context);
    call->formBytes += size;
    if (call->formBytes > MaxFormBytes) return MHD_NO;
    call->form[key].append(data, size);
    return MHD_YES;
}

MHD_Result OnRequestThunk(void* self, MHD_Connection* connection, const char* url, const char* method,
                          const char*, const char* data, size_t* dataSize, void** context) {
    // OnRequest returns the library's own MHD_YES or MHD_NO as an int; any nonzero value becomes
    // MHD_YES.
    return static_cast<Server*>(self)->OnRequest(connection, url, method, data, dataSize, context) ? MHD_YES
                                                                                                   : MHD_NO;
}

// Runs for every request, refused ones included, so each Call is freed exactly here.
void OnCompletedThunk(void* self, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    static_cast<Server*>(self)->OnCompleted(context);
}

// libmicrohttpd's own complaints, as lines of the inbox's log.
void LibraryLog(void* log, const char* format, va_list arguments) {
    char text[512];
    // Messages longer than the buffer are cut to 511 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    // Trailing CR and LF are stripped so the message becomes a single log line.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    (*static_cast<std::function<void(const std::string&)>*>(log))("libmicrohttpd: " + line);
}

}  // namespace

// Applications are limited per caller address to ApplicationsPerMinute in each 60-second window.
Server::Server(ServerOptions options, Intake& intake, Review& review,
               std::function<void(const std::string&)> log)
    : options_(std::move(options)),
      intake_(intake),
      review_(review),
      log_(std::move(log)),
      applications_(ApplicationsPerMinute, std::chrono::seconds(60)) {}

Server::~Server() {
    Stop();
}

// The web folder is opened first and kept open, so every page file is looked up relative to that
// descriptor with openat and fstatat.
bool Server::Start(std::string& why) {
    webFolderFd_ = ::open(options_.webFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (webFolderFd_ < 0) {
        why = options_.webFolder + ": " + std::strerror(errno);
        return false;
    }
    sockaddr_in6 address6{};
    sockaddr_in address4{};
    const sockaddr* address = nullptr;
    // MHD_ALLOW_SUSPEND_RESUME is what lets TakeApplication park a connection while its commit
    // runs.
    unsigned flags =
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | MHD_USE_TURBO;
    // Only a numeric address is accepted; a host name fails both parses and Start returns false.
    if (inet_pton(AF_INET, options_.host.c_str(), &address4.sin_addr) == 1) {
        address4.sin_family = AF_INET;
        address4.sin_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&address4);
    } else if (inet_pton(AF_INET6, options_.host.c_str(), &address6.sin6_addr) == 1) {
        address6.sin6_family = AF_INET6;
        address6.sin6_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&address6);
        flags |= MHD_USE_IPv6;
    } else {
        why = "the listen address " + options_.host + " is not an IPv4 or IPv6 address";
        return false;
    }
    daemon_ = MHD_start_daemon(flags, options_.port, nullptr, nullptr, &OnRequestThunk, this,
                               // First, or the options before it complain through the library's own logger.
                               MHD_OPTION_EXTERNAL_LOGGER, &LibraryLog, &log_, MHD_OPTION_SOCK_ADDR, address,
                               MHD_OPTION_THREAD_POOL_SIZE, options_.threads, MHD_OPTION_CONNECTION_TIMEOUT,
                               IdleConnectionSeconds, MHD_OPTION_CONNECTION_LIMIT, MaxConnections,
                               MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(128 * 1024),
                               MHD_OPTION_NOTIFY_COMPLETED, &OnCompletedThunk, this, MHD_OPTION_END);
    // When the library leaves errno at 0, the message reports the address as in use.
    if (!daemon_) {
        why = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
              std::strerror(errno ? errno : EADDRINUSE);
        return false;
    }
    // With port 0 the system chooses a port; Port() then reports the one actually bound.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
    return true;
}

void Server::Quiesce() {
    if (daemon_) {
        // The library stops accepting and hands back the listening socket, which is closed here;
        // running connections go on.
        const MHD_socket listening = MHD_quiesce_daemon(daemon_);
        if (listening != MHD_INVALID_SOCKET) ::close(listening);
    }
}

void Server::Stop() {
    // Everything is reset after release, so the destructor's call after an explicit Stop finds
    // nothing left to free. Cached responses are destroyed only once the daemon, and with it every
    // sender, has stopped.
    if (daemon_) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    for (auto& [path, cached] : files_) MHD_destroy_response(cached.response);
    files_.clear();
    if (webFolderFd_ >= 0) ::close(webFolderFd_);
    webFolderFd_ = -1;
}

void Server::OnCompleted(void** context) {
    auto* call = static_cast<Call*>(*context);
    if (!call) return;
    if (call->post) MHD_destroy_post_processor(call->post);
    delete call;
    *context = nullptr;
}

// The body is copied into the library's response, so answer may go out of scope; the local
// reference is dropped right after queuing, because the queue holds its own.
int Server::Answer(MHD_Connection* connection, const Response& answer, bool withCors) {
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
    for (const auto& header : SecurityHeaders) MHD_add_response_header(response, header[0], header[1]);
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    // The CORS headers go out only on application routes and only when an origin is configured.
    if (withCors && !options_.allowOrigin.empty()) {
        MHD_add_response_header(response, "Access-Control-Allow-Origin", options_.allowOrigin.c_str());
        MHD_add_response_header(response, "Vary", "Origin");
    }
    const int result = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return result;
}

// Missing, malformed or non-object config.json all yield {} plus the default submissionUrl, so the
// page always gets an object.
Response Server::ConfigJson() {
    nlohmann::json config = nlohmann::json::object();
    const int fd = ::openat(webFolderFd_, "config.json", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string text;
        char buffer[4096];
        // Reading stops once 64 KiB are collected; the last read can add up to one more buffer, at
        // most 65536 + 4095 bytes.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        // With exceptions off, bad JSON gives a discarded value, which the object check below
        // replaces.
        config = nlohmann::json::parse(text, nullptr, false);
        if (!config.is_object()) config = nlohmann::json::object();
    }
    // The kit names another receiver, or the page sends here.
    if (!config.contains("submissionUrl") || !config["submissionUrl"].is_string() ||
        config["submissionUrl"].get<std::string>().empty())
        config["submissionUrl"] = "applications";
    Response r;
    r.contentType = "application/json";
    r.body = config.dump() + "\n";
    // no-cache makes the browser revalidate, so an edited config reaches the next page load.
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// The page's files rarely change: each is read once into a response that every request shares, and
// read again when its size, time or inode differ (the sysop copied a new page in).
Response Server::StaticFile(MHD_Connection* connection, const std::string& url, bool& sent) {
    sent = false;
    // "/" maps to "index.html" and "/js/a.js" to "js/a.js"; the leading slash is dropped before
    // validation.
    const std::string path = url == "/" ? "index.html" : url.substr(1);
    if (!IsPagePath(path)) return JsonError(404, "no such file");
    // config.json is built on every request and never enters the cache.
    if (path == "config.json") return ConfigJson();
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW means a symbolic link is itself checked and refused as not regular.
    if (::fstatat(webFolderFd_, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return JsonError(404, "no such file");
    MHD_Response* response = nullptr;
    {
        // A shared lock lets many threads send cached files at once; only a reload takes it
        // exclusively.
        std::shared_lock lock(filesMutex_);
        const auto found = files_.find(path);
        // A cache hit needs size, inode and modification time in nanoseconds to match; a new copy
        // with the same size but a new inode or time is read again.
        if (found != files_.end() && found->second.size == info.st_size &&
            found->second.inode == info.st_ino &&
            found->second.changed == info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec)
            response = found->second.response;
        if (response) {
            // Queued while still under the shared lock, so a reloading thread cannot destroy this
            // response before the queue takes its reference.
            sent = MHD_queue_response(connection, MHD_HTTP_OK, response) == MHD_YES;
            return {};
        }
    }
    // O_NOFOLLOW and the fstat on the opened descriptor recheck the file itself, and refresh info
    // so the cache key below describes the bytes actually read.
    const int fd = ::openat(webFolderFd_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Files above MaxCachedFileBytes answer 404, just like missing ones.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxCachedFileBytes) {
        if (fd >= 0) ::close(fd);
        return JsonError(404, "no such file");
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    // One pread must return the whole size; a short read, for example from a file cut while it is
    // being read, answers 500.
    const bool whole = ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!whole) return JsonError(500, "cannot read the file");
    response = MHD_create_response_from_buffer(bytes.size(), bytes.data(), MHD_RESPMEM_MUST_COPY);
    if (!response) return JsonError(500, "cannot send the file");
    MHD_add_response_header(response, "Content-Type", ContentType(path));
    MHD_add_response_header(response, "Cache-Control", "no-cache");
    for (const auto& header : SecurityHeaders) MHD_add_response_header(response, header[0], header[1]);
    // The new response is queued before it is cached; sent tells the caller not to answer again.
    sent = MHD_queue_response(connection, MHD_HTTP_OK, response) == MHD_YES;
    std::unique_lock lock(filesMutex_);
    CachedFile& cached = files_[path];
    // A response still being sent keeps its own reference.
    if (cached.response) MHD_destroy_response(cached.response);
    // The time is kept in nanoseconds: an mtime of 1 s plus 500000000 ns is stored as 1500000000.
    cached = {response, info.st_size, info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    return {};
}

// Checks fail synchronously with ready set and no suspension. On success the connection is
// suspended before Submit, so a callback that finishes at once still has a suspended connection to
// resume.
void Server::TakeApplication(MHD_Connection* connection, Call& call) {
    const CheckedApplication checked = CheckApplication(call.body);
    if (!checked.ok) {
        call.response =
            JsonError(422, "this is not an application of this group's generator: " + checked.reason);
        call.ready = true;
        return;
    }
    const std::string name = Header(connection, "X-Application-File");
    // The X-Application-File header must equal the name the generator derives for the handle; an
    // absent header gives "" and is refused.
    if (name != checked.fileName) {
        call.response = JsonError(
            422, "the file's name is not the one the generator gives this handle (" + checked.fileName + ")");
        call.ready = true;
        return;
    }
    NewApplication application;
    application.source = "web";
    application.handle = checked.handle;
    for (const std::string& position : checked.positions)
        application.positions += (application.positions.empty() ? "" : "\n") + position;
    application.fileName = checked.fileName;
    application.address = call.form["address"];
    application.body = std::move(call.body);
    call.suspended = true;
    MHD_suspend_connection(connection);
    // The callback may run on the intake's thread; it sets ready before resuming, so the callback
    // that follows the resume sees the finished response.
    intake_.Submit(std::move(application), [&call, connection, name](const IntakeOutcome& outcome) {
        if (outcome.stored)
            call.response.status = 201, call.response.contentType = "application/json",
            call.response.body = "{\"id\": " + std::to_string(outcome.id) + ", \"file\": " +
                                 JsonString(outcome.outFile.empty() ? name : outcome.outFile) + "}\n";
        else if (outcome.full)
            call.response = JsonError(507, "the group's inbox is full; please send the file again later");
        else
            call.response =
                JsonError(503, "the group's inbox could not store the application; please try again");
        call.ready = true;
        MHD_resume_connection(connection);
    });
}

// libmicrohttpd calls this first with the headers only, then once for each body chunk, and finally
// with dataSize 0; a suspended application is called again after it resumes.
int Server::OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* data,
                      size_t* dataSize, void** context) {
    auto* call = static_cast<Call*>(*context);
    const bool isApplication = std::strcmp(url, "/applications") == 0;
    if (!call) {
        call = new Call;
        call->method = method;
        call->url = url;
        *context = call;
        // A declared Content-Length over the limit is refused before any body arrives; without
        // that header the limits are enforced while reading.
        const std::string length = Header(connection, "Content-Length");
        const size_t limit = isApplication ? MaxApplicationBytes : MaxFormBytes;
        // A non-numeric length parses as 0 and passes here, leaving the check to the reading
        // below.
        if (call->method == "POST" && !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > limit) {
            call->answered = true;
            return Answer(connection, JsonError(413, "the file is larger than 64 KiB"), isApplication);
        }
        if (isApplication && call->method == "POST") {
            call->form["address"] = CallerAddress(connection, options_.trustedProxies);
            // Take counts every application POST, including ones later refused; a nonzero result
            // is the wait in seconds, sent as Retry-After with a 429.
            if (const int wait = applications_.Take(call->form["address"])) {
                call->answered = true;
                Response r = JsonError(429, "too many applications from this address; try again in a minute");
                r.headers.emplace_back("Retry-After", std::to_string(wait));
                return Answer(connection, r, true);
            }
        }
        if (!isApplication && call->method == "POST") {
            // For a body that is not a form the library gives no processor; its chunks are then
            // dropped and the review sees an empty form.
            call->post = MHD_create_post_processor(connection, 4096, &FormField, call);
        }
        return MHD_YES;
    }
    if (call->answered) {
        *dataSize = 0;  // the rest of a refused body is read and dropped
        return MHD_YES;
    }
    // Setting dataSize to 0 tells the library that the chunk is consumed.
    if (*dataSize > 0) {
        if (call->post) {
            if (MHD_post_process(call->post, data, *dataSize) != MHD_YES) call->tooLarge = true;
        } else if (isApplication && !call->tooLarge) {
            if (call->body.size() + *dataSize > MaxApplicationBytes)
                call->tooLarge = true;
            else
                call->body.append(data, *dataSize);
        }
        *dataSize = 0;
        return MHD_YES;
    }
    // The whole request is in.
    if (call->suspended) {
        // A callback before the intake's answer is ready just waits.
        if (!call->ready) return MHD_YES;
        call->answered = true;
        return Answer(connection, call->response, true);
    }
    call->answered = true;
    if (isApplication) {
        // CORS preflight: the browser asks before POSTing with the X-Application-File header.
        if (call->method == "OPTIONS") {
            Response r;
            r.status = 204;
            r.contentType = "text/plain";
            r.headers.emplace_back("Access-Control-Allow-Methods", "POST");
            r.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Application-File");
            r.headers.emplace_back("Access-Control-Max-Age", "600");
            return Answer(connection, r, true);
        }
        if (call->method != "POST")
            return Answer(connection, JsonError(405, "send the file with POST"), true);
        if (call->tooLarge) return Answer(connection, JsonError(413, "the file is larger than 64 KiB"), true);
        if (call->body.empty()) return Answer(connection, JsonError(422, "the request holds no file"), true);
        // Reset because TakeApplication may suspend; the answer then comes from a later callback.
        call->answered = false;
        TakeApplication(connection, *call);
        // The check failed synchronously, so the answer goes out now.
        if (call->ready && !call->suspended) {
            call->answered = true;
            return Answer(connection, call->response, true);
        }
        return MHD_YES;
    }
    const std::string path = call->url;
    // Matches "/review" and everything under "/review/", but not "/reviewer".
    if (path == "/review" || path.compare(0, 8, "/review/") == 0) {
        if (call->tooLarge) return Answer(connection, JsonError(413, "the form is too large"), false);
        Request request;
        request.method = call->method;
        request.path = path;
        request.address = CallerAddress(connection, options_.trustedProxies, &request.secure);
        // Review sees only the Cookie header of all the request headers.
        request.headers["cookie"] = Header(connection, "Cookie");
        request.form = std::move(call->form);
        // emplace keeps the first value of a repeated query key.
        MHD_get_connection_values(
            connection, MHD_GET_ARGUMENT_KIND,
            [](void* into, MHD_ValueKind, const char* key, const char* value) {
                static_cast<std::map<std::string, std::string>*>(into)->emplace(key, value ? value : "");
                return MHD_YES;
            },
            &request.query);
        Response response = review_.Handle(request);
        // Added after Review's own headers, so every review response carries the policy and is
        // never cached.
        response.headers.emplace_back("Content-Security-Policy", ReviewPolicy);
        response.headers.emplace_back("Cache-Control", "no-store");
        return Answer(connection, response, false);
    }
    // Everything else is a page file, read-only.
    if (call->method != "GET" && call->method != "HEAD")
        return Answer(connection, JsonError(405, "only GET here"), false);
    bool sent = false;
    Response response = StaticFile(connection, path, sent);
    // sent means a file response was queued directly; otherwise the returned error goes through
    // Answer.
    return sent ? MHD_YES : Answer(connection, response, false);
}

}  // namespace inbox
