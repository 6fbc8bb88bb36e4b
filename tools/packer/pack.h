// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Builds the packaged file: the launcher image padded to PayloadOffset, the payload header (child
// length, device mask), the child program, the separator 0xFF and the music part.
#include <cstdint>
#include <string>
#include <vector>

namespace packer {

// Empty when `music` is a complete 31-instrument "M.K." module, followed by nothing or by a SAUCE
// record (with its comment block, and a 0xFF and end-of-file byte in front); otherwise why not.
std::string CheckModule(const std::vector<uint8_t>& music);

// Empty and `out` filled on success; otherwise the reason.
std::string BuildPackage(const std::vector<uint8_t>& launcher, const std::vector<uint8_t>& child,
                         const std::vector<uint8_t>& music, uint16_t deviceMask, std::vector<uint8_t>& out);

}  // namespace packer
