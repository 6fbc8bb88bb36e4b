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

namespace {

// Little-endian reads that stop at the end of the data: a header beyond it reads as zero, and its
// own end is what the module then lacks.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t need = 0;  // the highest end of anything read or pointed at
    uint32_t At(size_t offset, int bytes) {
        need = need > offset + bytes ? need : offset + bytes;
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | (offset + i < size ? data[offset + i] : 0);
        return v;
    }
    void Span(size_t offset, size_t length) {
        if (offset + length > need) need = offset + length;
    }
};

size_t XmLength(Reader& r) {
    const size_t headerEnd = 60 + r.At(60, 4);
    const uint32_t patterns = r.At(70, 2), instruments = r.At(72, 2);
    size_t at = headerEnd;
    for (uint32_t p = 0; p < patterns; ++p) {
        const size_t length = r.At(at, 4);
        at += length + r.At(at + 7, 2);
        r.Span(at, 0);
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        const size_t length = r.At(at, 4);
        const uint32_t samples = r.At(at + 27, 2);
        const size_t sampleHeader = samples ? r.At(at + 29, 4) : 0;
        at += length;
        size_t data = at + samples * sampleHeader;
        for (uint32_t s = 0; s < samples; ++s) data += r.At(at + s * sampleHeader, 4);
        at = data;
        r.Span(at, 0);
    }
    return r.need;
}

size_t S3mLength(Reader& r) {
    const uint32_t orders = r.At(0x20, 2), instruments = r.At(0x22, 2), patterns = r.At(0x24, 2);
    const size_t pointers = 0x60 + orders;
    for (uint32_t i = 0; i < instruments; ++i) {
        const size_t at = size_t{r.At(pointers + 2 * i, 2)} * 16;
        if (at == 0 || r.At(at, 1) != 1) continue;  // no sample, or an AdLib instrument
        const size_t start = (size_t{r.At(at + 0x0D, 1)} << 16 | r.At(at + 0x0E, 2)) * 16;
        const uint32_t flags = r.At(at + 0x1F, 1);
        r.Span(start, size_t{r.At(at + 0x10, 4)} * (flags & 2 ? 2 : 1) * (flags & 4 ? 2 : 1));
    }
    for (uint32_t p = 0; p < patterns; ++p) {
        const size_t at = size_t{r.At(pointers + 2 * instruments + 2 * p, 2)} * 16;
        if (at) r.Span(at, r.At(at, 2));
    }
    return r.need;
}

size_t ItLength(Reader& r) {
    const uint32_t orders = r.At(0x20, 2), instruments = r.At(0x22, 2), samples = r.At(0x24, 2),
                   patterns = r.At(0x26, 2);
    const size_t sampleTable = 0xC0 + orders + 4 * instruments;
    for (uint32_t s = 0; s < samples; ++s) {
        const size_t at = r.At(sampleTable + 4 * s, 4);
        const uint32_t flags = r.At(at + 0x12, 1);
        if (!(flags & 1)) continue;
        const size_t length =
            flags & 8 ? 0 : size_t{r.At(at + 0x30, 4)} * (flags & 2 ? 2 : 1) * (flags & 4 ? 2 : 1);
        r.Span(r.At(at + 0x48, 4), length);
    }
    for (uint32_t p = 0; p < patterns; ++p) {
        const size_t at = r.At(sampleTable + 4 * samples + 4 * p, 4);
        if (at) r.Span(at, 8 + size_t{r.At(at, 2)});
    }
    return r.need;
}

}  // namespace

size_t ExpectedTrackerLength(const uint8_t* data, size_t size) {
    Reader r{data, size};
    switch (LaterTrackerFormat(data, size)) {
        case TrackerFormat::Xm:
            return XmLength(r);
        case TrackerFormat::S3m:
            return S3mLength(r);
        case TrackerFormat::It:
            return ItLength(r);
        case TrackerFormat::None:
            break;
    }
    return 0;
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
