#include "launcher/mod_header.h"

namespace launcher {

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

}  // namespace

bool IsProTrackerTag(const uint8_t* data, size_t size) {
    return size >= ModHeaderBytes && HasTag(data, "M.K.");
}

size_t ExpectedModuleLength(const uint8_t* data, size_t size) {
    if (size < ModHeaderBytes) return 0;
    if (!HasTag(data, "M.K.") && !HasTag(data, "M!K!") && !HasTag(data, "FLT4") && !HasTag(data, "4CHN"))
        return 0;
    const unsigned songLength = data[SongLengthOffset];
    if (songLength == 0 || songLength > OrderEntries) return 0;
    // ProTracker stores every pattern up to the highest number in the whole order table.
    unsigned highest = 0;
    for (size_t i = 0; i < OrderEntries; ++i) {
        const unsigned pattern = data[OrderOffset + i];
        if (pattern > 127) return 0;
        if (pattern > highest) highest = pattern;
    }
    size_t total = ModHeaderBytes + (highest + 1) * ModPatternBytes;
    for (size_t s = 0; s < 31; ++s) {
        const uint8_t* record = data + 20 + s * 30;
        total += 2 * ((size_t{record[22]} << 8) | record[23]);
    }
    return total;
}

}  // namespace launcher
