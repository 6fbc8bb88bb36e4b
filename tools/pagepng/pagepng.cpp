// SPDX-License-Identifier: GPL-2.0-or-later
// pagepng PAGE OUT.png [--font FILE] [--palette FILE] [--cursor COLUMN,ROW]: draws an 80x25 page of
// (character, attribute) bytes as the VGA shows it, in a loaded font and palette when given, so a
// page a client received can be pictured with the same renderer as the program's own snapshots.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/render/png_snapshot.h"

namespace {

bool ReadExactly(const std::string& path, size_t size, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes.size() == size;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pagepng PAGE OUT.png [--font FILE] [--palette FILE] [--cursor COLUMN,ROW]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    platform::Pc pc;
    platform::ResetPc(pc);
    pc.cursor.startLine = 0x20;  // hidden unless asked for

    std::vector<uint8_t> bytes;
    if (!ReadExactly(argv[1], platform::PageBytes, bytes)) {
        std::fprintf(stderr, "pagepng: %s is not a page of %d bytes\n", argv[1], platform::PageBytes);
        return 1;
    }
    std::copy(bytes.begin(), bytes.end(), pc.colourText.begin());

    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (option == "--font") {
            if (!ReadExactly(value, 256 * 16, bytes)) {
                std::fprintf(stderr, "pagepng: %s is not a font of 256 16-line glyphs\n", value.c_str());
                return 1;
            }
            for (size_t code = 0; code < 256; ++code)
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(code * 16), 16,
                            pc.font[code].begin());
        } else if (option == "--palette") {
            // 16 colours in the attribute's order, 8-bit red, green, blue; the DAC keeps 6 bits.
            if (!ReadExactly(value, 48, bytes)) {
                std::fprintf(stderr, "pagepng: %s is not a palette of 16 colours\n", value.c_str());
                return 1;
            }
            for (uint8_t colour = 0; colour < 16; ++colour)
                for (int c = 0; c < 3; ++c)
                    pc.dac[platform::AttributeToDacIndex(colour) * 3 + c] = bytes[colour * 3 + c] >> 2;
        } else if (option == "--cursor") {
            int column = 0, row = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &column, &row) != 2 || column < 1 ||
                column > platform::Columns || row < 1 || row > platform::Rows)
                return Usage();
            pc.cursor = {.startLine = 13,
                         .endLine = 14,
                         .column = static_cast<uint8_t>(column - 1),
                         .row = static_cast<uint8_t>(row - 1)};
        } else {
            return Usage();
        }
    }
    if (!platform::WritePngSnapshot(pc, argv[2])) {
        std::fprintf(stderr, "pagepng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
