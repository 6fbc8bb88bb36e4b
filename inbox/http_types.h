// SPDX-License-Identifier: GPL-2.0-or-later
// A request and an answer as the inbox's pages see them, apart from the HTTP library.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace inbox {

struct Request {
    std::string method;
    std::string path;
    std::string address;                         // the client's, or the proxy's forwarded one
    bool secure = false;                         // served over TLS (by the proxy in front)
    std::map<std::string, std::string> headers;  // names in lower case
    std::map<std::string, std::string> form;     // a urlencoded body's fields
    std::map<std::string, std::string> query;    // the address's ?name=value arguments
    std::string body;

    std::string Header(const std::string& lowerName) const {
        const auto found = headers.find(lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
    std::string Field(const std::string& name) const {
        const auto found = form.find(name);
        return found == form.end() ? std::string() : found->second;
    }
    std::string Argument(const std::string& name) const {
        const auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    }
};

struct Response {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// {"error": why} with the status; what the page shows the applicant.
Response JsonError(int status, const std::string& why);
std::string JsonString(const std::string& text);
Response Redirect(const std::string& location);

}  // namespace inbox
