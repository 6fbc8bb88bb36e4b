// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The fields of a SAUCE record (its layout: formats/sauce.h) as texts and numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sauce.h"

namespace artc {

struct Sauce {
    std::string title;
    std::string author;
    std::string group;
    std::string date;  // CCYYMMDD
    uint32_t fileSize = 0;
    uint8_t dataType = 0;
    uint8_t fileType = 0;
    uint16_t tInfo1 = 0;  // width in columns
    uint16_t tInfo2 = 0;  // number of lines
    uint8_t comments = 0;
    uint8_t tFlags = 0;
    std::string tInfoS;            // font name
    std::size_t recordOffset = 0;  // where the record (or its comment block) starts
};

// Finds the record at the end of bytes; false when the file has none.
bool ReadSauce(const std::vector<uint8_t>& bytes, Sauce& sauce);

// The 128 bytes of a record with the given fields (fixed texts padded with blanks, font with NULs).
std::vector<uint8_t> WriteSauce(const Sauce& sauce);

}  // namespace artc
