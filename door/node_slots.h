// SPDX-License-Identifier: GPL-2.0-or-later
// The door as a telnet server of its own gives each session a node, at most so many in all and from
// one address: a node is a name in the abstract socket namespace held by the session's process, so
// the kernel frees it however the process ends, and nothing is left on disk.
#pragma once
#include <string>

namespace door {

struct NodeCaps {
    int total = 16;     // sessions at once
    int perSource = 4;  // sessions at once from one address
};

// Parses "TOTAL/PER-SOURCE" ("16/4") or "TOTAL" (per source then as many); false when it is not.
bool ParseNodeCaps(const std::string& text, NodeCaps& caps);

// Claims a node for this process among the servers of `scope` (sessions sharing it count together):
// the node's number (1 ... total), or 0 when all are taken or `peer` (empty: not known, not counted)
// holds its share. The claim lasts until the process ends.
int ClaimNode(const std::string& scope, const std::string& peer, const NodeCaps& caps);

}  // namespace door
