// SPDX-License-Identifier: GPL-2.0-or-later
// A ZIP archive of stored (uncompressed) files in memory: the review's export of all applications.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace inbox {

struct ZipEntry {
    std::string name;
    std::string bytes;
    int64_t modified = 0;  // Unix time
};

std::string MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace inbox
