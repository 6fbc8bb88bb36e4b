// SPDX-License-Identifier: GPL-2.0-or-later
// The inbox over HTTP (GNU libmicrohttpd): the kit's page at /, applications at POST /applications,
// the review pages under /review. A few threads each watch many connections with epoll; a slow or
// idle client costs a socket, never a thread, and is closed after IdleConnectionSeconds. An
// application waits for its commit suspended, so the disk never stalls the other connections.
#pragma once
#include <sys/types.h>
#include <cstdint>

#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "inbox/intake.h"
#include "inbox/rate_limit.h"
#include "inbox/review.h"

struct MHD_Daemon;
struct MHD_Connection;
struct MHD_Response;

namespace inbox {

struct ServerOptions {
    std::string webFolder;
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    // Peers whose X-Forwarded-For and X-Forwarded-Proto are believed (the reverse proxy); from any
    // other peer those headers are the caller's own say and are ignored.
    std::vector<std::string> trustedProxies;
    std::string allowOrigin;  // a page on another origin that may send applications (CORS)
    unsigned threads = 2;
};

class Server {
  public:
    Server(ServerOptions options, Intake& intake, Review& review,
           std::function<void(const std::string&)> log);
    ~Server();
    Server(const Server&) = delete;

    bool Start(std::string& why);
    uint16_t Port() const { return port_; }
    // No new connections; the caller then drains the intake and calls Stop.
    void Quiesce();
    void Stop();

    // libmicrohttpd's calls.
    int OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* data,
                  size_t* dataSize, void** context);
    void OnCompleted(void** context);

    struct Call;  // one request's state, from its first call to its completion

  private:
    int Answer(MHD_Connection* connection, const Response& response, bool withCors);
    Response StaticFile(MHD_Connection* connection, const std::string& path, bool& sent);
    Response ConfigJson();
    void TakeApplication(MHD_Connection* connection, Call& call);

    ServerOptions options_;
    Intake& intake_;
    Review& review_;
    std::function<void(const std::string&)> log_;
    RateLimit applications_;
    struct CachedFile {
        MHD_Response* response = nullptr;
        off_t size = 0;
        ino_t inode = 0;
        int64_t changed = 0;  // modification time in ns
    };
    std::shared_mutex filesMutex_;
    std::map<std::string, CachedFile> files_;
    MHD_Daemon* daemon_ = nullptr;
    int webFolderFd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace inbox
