// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/node_slots.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace door {

namespace {

constexpr int MostNodes = 1000;

// Holds the abstract name for the rest of the process: true when it was free.
bool Hold(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading NUL: the abstract namespace.
    const size_t length = std::min(name.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name.data(), length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length)) == 0)
        return true;  // kept open on purpose: the name is ours while the process lives
    close(fd);
    return false;
}

bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    count = std::stoi(text);
    return count >= 1 && count <= MostNodes;
}

}  // namespace

bool ParseNodeCaps(const std::string& text, NodeCaps& caps) {
    const size_t slash = text.find('/');
    NodeCaps parsed;
    if (!ParseCount(text.substr(0, slash), parsed.total)) return false;
    parsed.perSource = parsed.total;
    if (slash != std::string::npos && !ParseCount(text.substr(slash + 1), parsed.perSource)) return false;
    caps = parsed;
    return true;
}

int ClaimNode(const std::string& scope, const std::string& peer, const NodeCaps& caps) {
    const std::string base = "vaskapp-" + scope + "-";
    if (!peer.empty()) {
        const std::string from = base + "from-" + peer + "-";
        bool share = false;
        for (int i = 1; i <= caps.perSource && !share; ++i) share = Hold(from + std::to_string(i));
        if (!share) return 0;
    }
    for (int node = 1; node <= caps.total; ++node)
        if (Hold(base + "node-" + std::to_string(node))) return node;
    return 0;
}

}  // namespace door
