// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/http_types.h"

#include <cstdio>

#include "platform/cp437.h"

namespace inbox {

// The texts are CP437 (a handle, a file name): every byte beyond ASCII is escaped as the character
// it shows, so the JSON stays valid and means what the applicant typed.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned>(byte < 0x80 ? byte : platform::Cp437ToUnicode[byte]));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Response JsonError(int status, const std::string& why) {
    Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = "{\"error\": " + JsonString(why) + "}\n";
    return r;
}

Response Redirect(const std::string& location) {
    Response r;
    r.status = 303;
    r.headers.emplace_back("Location", location);
    return r;
}

}  // namespace inbox
