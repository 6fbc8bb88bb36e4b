// SPDX-License-Identifier: GPL-2.0-or-later
// The compiled kit: everything that makes the generator a group's (words, boards, credits, positions,
// pages, fields) as one blob that the program reads once at start. vaskkit writes it; the program
// checks the header, the size and the checksum before it reads a byte of the body.
//
// Header (20 bytes, little-endian): "VASKKIT" 0x1A, u16 version, u16 reserved (0), u32 body size,
// u32 CRC-32 of the body. A kit appended to a program is followed by a footer: u32 size of the kit
// (header included), then "VKIT".
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace formats {

inline constexpr uint8_t KitMagic[8] = {'V', 'A', 'S', 'K', 'K', 'I', 'T', 0x1A};
inline constexpr uint16_t KitVersion = 1;
inline constexpr int KitHeaderBytes = 20;
inline constexpr uint8_t KitFooterTag[4] = {'V', 'K', 'I', 'T'};
inline constexpr int KitFooterBytes = 8;
// The largest kit a program takes (thirteen full pictures are 52 KB).
inline constexpr uint32_t KitMaxBytes = 128 * 1024;

// Limits the program's tables are sized for; vaskkit refuses a kit beyond them.
inline constexpr int KitMaxPositions = 7;
inline constexpr int KitMaxBoards = 8;
inline constexpr int KitMaxQuestions = 160;
inline constexpr int KitMaxCreditLines = 8;    // lines ending the application file
inline constexpr int KitMaxScreenCredits = 5;  // rows of the credits screen
inline constexpr int KitMaxClosingLines = 3;   // rows 20-22 of the closing picture

inline uint32_t KitChecksum(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline uint32_t KitU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace formats
