// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a file is an application this kit's program writes: read line by line against the kit's
// catalogue, positions and trailer, as the program's writer lays them out. What passes is exactly
// what a run of the program can produce; anything else gets a reason an applicant can read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace inbox {

struct CheckedApplication {
    bool ok = false;
    std::string reason;                  // when not ok
    std::string handle;                  // CP437, exactly as typed
    std::string fileName;                // the name the program gives it: handle without blanks, 8, ".APP"
    std::vector<std::string> positions;  // the labels applied for, blanks trimmed
};

// Reads the kit the page carries (its kit.bin) into the program's tables; without one the built-in
// kit stands. False with why when the file is there and damaged.
bool LoadPageKit(const std::string& webFolder, std::string& why);

CheckedApplication CheckApplication(std::string_view bytes);

// The program's file name for a handle.
std::string FileNameForHandle(std::string_view handle);

}  // namespace inbox
