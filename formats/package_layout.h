// SPDX-License-Identifier: GPL-2.0-or-later
// The packaged file's layout: the launcher's own part, the payload header at PayloadOffset, the
// child program, one separator byte, the music part; and the names its parts get when extracted.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace formats {

inline constexpr long PayloadOffset = 16884;
inline constexpr int PayloadHeaderBytes = 6;  // child length (4 bytes), device mask (2), little-endian
inline constexpr uint8_t PayloadSeparator = 0xFF;
inline constexpr const char* ChildFileName = "SWAP.EXE";
inline constexpr const char* MusicFileName = "MUSIC.SWP";
// The page the launcher printed, handed over to the child beside the extracted parts.
inline constexpr const char* PageFileName = "SCREEN.PAG";
// Each run extracts into a directory of its own in the working directory: this prefix, the launcher's
// process id, a dash and a random part.
inline constexpr char RunDirectoryPrefix[] = ".vaskrun-";

struct PayloadHeader {
    uint32_t childLength;
    uint16_t deviceMask;
};

inline PayloadHeader DecodePayloadHeader(const uint8_t* bytes) {
    return {bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24,
            static_cast<uint16_t>(bytes[4] | bytes[5] << 8)};
}

inline void EncodePayloadHeader(const PayloadHeader& header, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(header.childLength >> (8 * i));
    bytes[4] = static_cast<uint8_t>(header.deviceMask);
    bytes[5] = static_cast<uint8_t>(header.deviceMask >> 8);
}

// Where the music part starts in a package whose header gives `childLength`.
inline constexpr long long MusicOffset(uint32_t childLength) {
    return PayloadOffset + PayloadHeaderBytes + static_cast<long long>(childLength) + 1;
}

}  // namespace formats
