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

// What a kit may hold. The program's tables and screens are sized for these, vaskkit refuses a kit
// beyond them, and docs/kit.md lists them (KitLimits; a test holds the two together).
inline constexpr int KitMaxPositions = 7;
inline constexpr int KitMaxBoards = 8;
inline constexpr int KitMaxQuestions = 160;    // answer fields of all pages together
inline constexpr int KitMaxCreditLines = 8;    // lines ending the application file
inline constexpr int KitMaxScreenCredits = 5;  // rows of the credits screen
inline constexpr int KitMaxClosingLines = 3;   // rows 20-22 of the closing picture
inline constexpr int KitNameLength = 30;       // the group's name
inline constexpr int KitTitleLength = 60;      // the generator's title
inline constexpr int KitLineLength =
    80;  // a wording, a credit line, the upload line, the contact, the music's credit
inline constexpr int KitBoardTextLength = 40;      // a board's name, its number or address
inline constexpr int KitScreenCreditLength = 160;  // a row of the credits screen, pipe codes included
inline constexpr int KitClosingLineLength = 77;    // from column 4
inline constexpr int KitLabelLength = 30;          // a menu label as given (and as stored, centred)
// The screen the pictures rest on: the menu and the pages at row 14, below the header.
inline constexpr int KitTitleTopRow = 7;
inline constexpr int KitTitleRows = 19;
inline constexpr int KitHeaderRows = 12;
inline constexpr int KitPageTopRow = 14;
inline constexpr int KitPageRows = 10;  // rows 14-23: row 24 stays free, row 25 is the abort question's
inline constexpr int KitClosingRows = 25;
// Menu entries: the first and the last (QUIT) are narrower, the panel's corners stay free. A label
// leaves two cells on either side.
inline constexpr int KitNarrowEntry = 18;
inline constexpr int KitWideEntry = 20;
inline constexpr int KitLabelMargin = 4;

// The limits as a group reads them (docs/kit.md's table, in this order).
struct KitLimit {
    const char* what;
    int value;
};
inline constexpr KitLimit KitLimits[] = {
    {"positions", KitMaxPositions},
    {"boards", KitMaxBoards},
    {"answer fields, all pages together", KitMaxQuestions},
    {"lines of the file's credits", KitMaxCreditLines},
    {"rows of the credits screen", KitMaxScreenCredits},
    {"closing lines", KitMaxClosingLines},
    {"characters of the group's name", KitNameLength},
    {"characters of the title", KitTitleLength},
    {"characters of a wording, a credit line, the upload line, the contact, the music's credit",
     KitLineLength},
    {"characters of a board's name, number or address", KitBoardTextLength},
    {"characters of a row of the credits screen, pipe codes included", KitScreenCreditLength},
    {"characters of a closing line", KitClosingLineLength},
    {"characters of the first position's label", KitNarrowEntry - KitLabelMargin},
    {"characters of another position's label", KitWideEntry - KitLabelMargin},
    {"rows of the title picture", KitTitleRows},
    {"rows of the header picture", KitHeaderRows},
    {"rows of the menu picture and of a page", KitPageRows},
    {"rows of the closing picture", KitClosingRows},
};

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
