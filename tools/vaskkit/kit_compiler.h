// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reads a kit folder (kit.toml, the pictures, the music), checks all of it and compiles it into the
// blob the program reads. Every fault is named as "file:line:column: what"; in a picture, line and
// column are the picture's row and column.
#include <cstdint>
#include <string>
#include <vector>

namespace vaskkit {

struct CompiledKit {
    std::vector<uint8_t> blob;  // header and body, as the program reads it
    std::string name;           // the group's name: the package's file name
    std::vector<uint8_t> music;
    uint16_t deviceMask = 0x000F;
    std::string submissionUrl;  // for the page's config.json; empty when the kit names none
    std::string contact;        // where to send the file when the page cannot
};

// The faults found, in the order of the files; empty when the kit is sound and `out` is complete.
std::vector<std::string> CompileKit(const std::string& directory, CompiledKit& out);

// A label centred in a menu entry of the given width (18 or 20), as the original labels are.
std::string CentredLabel(const std::string& label, int width);

}  // namespace vaskkit
