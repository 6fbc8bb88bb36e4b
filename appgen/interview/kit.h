// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The group's kit as the program holds it: read once at start from the compiled kit into the
// program-wide tables (the catalogue, the pages, the menu entries, the images, the words of the
// file and the credits). The program carries a kit of its own (kits/vask); one appended to the
// program's file replaces it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "appgen/screen/text.h"
#include "formats/kit_layout.h"

namespace appgen {

struct Board {
    Text name;
    Text address;  // a telephone number or host:port, as the group wrote it
};

struct KitWords {
    Text name;   // the group's name, as in "vask"
    Text title;  // the generator's title
    uint16_t deviceMask = 0;
    Text uploadWording;
    int boardCount = 0;
    std::array<Board, formats::KitMaxBoards> boards{};
    int creditCount = 0;
    std::array<Text, formats::KitMaxCreditLines> credits{};  // the file's last lines
    int screenCreditCount = 0;
    std::array<Text, formats::KitMaxScreenCredits> screenCredits{};  // pipe-coded rows
    int closingLineCount = 0;
    std::array<Text, formats::KitMaxClosingLines> closingLines{};  // over rows 20-22, from column 4
};

extern KitWords Kit;

// Checks the whole blob (header, size, checksum, every count and place) before it changes any
// table; on a fault returns false with why (one line, no table changed).
bool LoadKit(const uint8_t* bytes, size_t size, const char*& why);

// Room for a kit that arrives as data (the page's kit.bin): KitMaxBytes, living for the whole run.
uint8_t* KitRoom();

// A compiled kit in a file (vaskkit writes one for its preview), read into room (KitMaxBytes) and
// loaded; false with why when it is no kit (the tables then unchanged).
bool LoadKitFile(const char* path, uint8_t* room, const char*& why);

// The kit appended to the program file at path, when one is: 1 loaded, 0 none there, -1 damaged
// (why says what).
int LoadAppendedKit(const char* path, const char*& why);

// The kit built into the program.
struct KitBytes {
    const uint8_t* bytes;
    size_t size;
};
KitBytes BuiltInKit();

}  // namespace appgen
