// SPDX-License-Identifier: GPL-2.0-or-later
// The reviewers' pages under /review: login, the list, one application as the program wrote it,
// notes, status, the original file and an export of all. Server-rendered, no script; every text that
// came from outside is escaped, every change carries the session's CSRF token.
#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "inbox/http_types.h"
#include "inbox/rate_limit.h"
#include "inbox/store.h"

namespace inbox {

class Review {
  public:
    // `fontPath`: the VGA font as a web font, served when the file is there.
    Review(Store store, std::string fontPath, std::function<void(const std::string&)> log);
    Response Handle(const Request& request);

  private:
    Response Login(const Request& request);
    Response LoginForm(const std::string& message, int status);
    Response List(const Request& request, const Session& session);
    Response Show(const Session& session, int64_t id);
    Response Change(const Request& request, const Session& session, int64_t id, const std::string& what);
    Response Download(int64_t id);
    Response Export();
    Response Font();

    Store store_;
    std::mutex storeMutex_;
    std::string fontPath_;
    std::function<void(const std::string&)> log_;
    RateLimit failedByAddress_;
    RateLimit failedByName_;
};

// Text of the page: CP437 bytes as the characters the VGA shows, HTML-escaped.
std::string Cp437Html(const std::string& bytes);
// UTF-8 from a reviewer, HTML-escaped.
std::string Html(const std::string& text);

}  // namespace inbox
