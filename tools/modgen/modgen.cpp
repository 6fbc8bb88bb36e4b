// SPDX-License-Identifier: GPL-2.0-or-later
// modgen <output.mod>: writes the launcher's default music, followed like the packaged module of old by
// a byte 0xFF, the end-of-file character and a SAUCE record.
#include <cstdio>
#include <vector>

#include "tools/artc/sauce.h"
#include "tools/modgen/song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: modgen <output.mod>\n");
        return 2;
    }
    std::vector<uint8_t> bytes = modgen::WriteModule(modgen::ComposeSong());
    artc::Sauce sauce;
    sauce.title = "vaskapp theme";
    sauce.author = "modgen";
    sauce.group = "vask";
    sauce.date = "20261212";
    sauce.fileSize = static_cast<uint32_t>(bytes.size());
    sauce.dataType = formats::SauceDataTypeAudio;
    sauce.fileType = formats::SauceFileTypeMod;
    bytes.push_back(0xFF);
    bytes.push_back(0x1A);
    const std::vector<uint8_t> record = artc::WriteSauce(sauce);
    bytes.insert(bytes.end(), record.begin(), record.end());
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "modgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
