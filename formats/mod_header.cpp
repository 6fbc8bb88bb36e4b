// SPDX-License-Identifier: GPL-2.0-or-later
#include "formats/mod_header.h"

namespace formats {

namespace {

constexpr size_t TagOffset = 1080;
constexpr size_t SongLengthOffset = 950;
constexpr size_t OrderOffset = 952;
constexpr size_t OrderEntries = 128;

bool HasTag(const uint8_t* data, const char* tag) {
    for (int i = 0; i < 4; ++i)
        if (data[TagOffset + i] != static_cast<uint8_t>(tag[i])) return false;
    return true;
}

// ProTracker stores every pattern up to the highest number in the whole order table; 0 when the
// table is damaged.
size_t PatternCount(const uint8_t* data) {
    const unsigned songLength = data[SongLengthOffset];
    if (songLength == 0 || songLength > OrderEntries) return 0;
    unsigned highest = 0;
    for (size_t i = 0; i < OrderEntries; ++i) {
        const unsigned pattern = data[OrderOffset + i];
        if (pattern > 127) return 0;
        if (pattern > highest) highest = pattern;
    }
    return highest + 1;
}

}  // namespace

bool IsProTrackerTag(const uint8_t* data, size_t size) {
    return size >= ModHeaderBytes && HasTag(data, "M.K.");
}

size_t ExpectedModuleLength(const uint8_t* data, size_t size) {
    if (size < ModHeaderBytes) return 0;
    if (!HasTag(data, "M.K.") && !HasTag(data, "M!K!") && !HasTag(data, "FLT4") && !HasTag(data, "4CHN"))
        return 0;
    const size_t patterns = PatternCount(data);
    if (patterns == 0) return 0;
    size_t total = ModHeaderBytes + patterns * ModPatternBytes;
    for (size_t s = 0; s < 31; ++s) {
        const uint8_t* record = data + 20 + s * 30;
        total += 2 * ((size_t{record[22]} << 8) | record[23]);
    }
    return total;
}

TrackerFormat LaterTrackerFormat(const uint8_t* data, size_t size) {
    auto at = [&](size_t offset, const char* tag) {
        for (size_t i = 0; tag[i]; ++i)
            if (offset + i >= size || data[offset + i] != static_cast<uint8_t>(tag[i])) return false;
        return true;
    };
    if (at(0, "Extended Module: ")) return TrackerFormat::Xm;
    if (at(0, "IMPM")) return TrackerFormat::It;
    if (at(44, "SCRM")) return TrackerFormat::S3m;
    return TrackerFormat::None;
}

void DropVolumeSlides(uint8_t* module) {
    uint8_t* const end = module + ModHeaderBytes + PatternCount(module) * ModPatternBytes;
    for (uint8_t* cell = module + ModHeaderBytes; cell < end; cell += 4)
        if ((cell[2] & 0x0F) == 0xA) {
            cell[2] &= 0xF0;
            cell[3] = 0;
        }
}

}  // namespace formats
