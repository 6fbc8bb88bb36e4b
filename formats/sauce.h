// SPDX-License-Identifier: GPL-2.0-or-later
// The SAUCE record that editors append behind a picture or a module: 128 bytes at the very end of
// the file, optionally preceded by a "COMNT" block of 64-byte comment lines.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace formats {

inline constexpr size_t SauceBytes = 128;
inline constexpr size_t SauceCommentLineBytes = 64;
inline constexpr const char* SauceId = "SAUCE00";
inline constexpr const char* SauceCommentId = "COMNT";
inline constexpr size_t SauceIdBytes = 7;
inline constexpr size_t SauceCommentIdBytes = 5;

struct SauceField {
    size_t offset;
    size_t width;
};

// Offsets inside the record.
inline constexpr SauceField SauceTitle{7, 35};
inline constexpr SauceField SauceAuthor{42, 20};
inline constexpr SauceField SauceGroup{62, 20};
inline constexpr SauceField SauceDate{82, 8};  // CCYYMMDD
inline constexpr size_t SauceFileSizeAt = 90;  // 4 bytes, little-endian
inline constexpr size_t SauceDataTypeAt = 94;
inline constexpr size_t SauceFileTypeAt = 95;
inline constexpr size_t SauceTInfo1At = 96;  // 2 bytes each: width, lines, two unused
inline constexpr size_t SauceTInfo2At = 98;
inline constexpr size_t SauceTInfo3At = 100;
inline constexpr size_t SauceTInfo4At = 102;
inline constexpr size_t SauceCommentsAt = 104;
inline constexpr size_t SauceTFlagsAt = 105;
inline constexpr SauceField SauceTInfoS{106, 22};  // font name, NUL-padded

inline constexpr uint8_t SauceDataTypeCharacter = 1;
inline constexpr uint8_t SauceFileTypeAnsi = 1;
inline constexpr uint8_t SauceDataTypeAudio = 4;
inline constexpr uint8_t SauceFileTypeMod = 0;
inline constexpr uint8_t SauceLetterSpacingMask = 0x06;
inline constexpr uint8_t SauceLetterSpacing9 = 0x04;

inline bool SauceBytesEqual(const uint8_t* data, const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (data[i] != static_cast<uint8_t>(text[i])) return false;
    return true;
}

// True when the last SauceBytes of `data` are a record.
inline bool HasSauce(const uint8_t* data, size_t size) {
    return size >= SauceBytes && SauceBytesEqual(data + size - SauceBytes, SauceId, SauceIdBytes);
}

// Where the trailer starts: its comment block when the record announces one and the block is there,
// else the record itself. Only for data that HasSauce.
inline size_t SauceStart(const uint8_t* data, size_t size) {
    const size_t record = size - SauceBytes;
    const size_t comments = data[record + SauceCommentsAt];
    const size_t block = SauceCommentIdBytes + SauceCommentLineBytes * comments;
    if (comments > 0 && record >= block &&
        SauceBytesEqual(data + record - block, SauceCommentId, SauceCommentIdBytes))
        return record - block;
    return record;
}

}  // namespace formats
