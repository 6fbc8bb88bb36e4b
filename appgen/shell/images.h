// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Stored screen pictures: u16 width, u16 height, u16 byte count, then width x height cells
// (character, attribute), little-endian, stored one after the other in catalogue order.
#include <cstdint>

namespace appgen {

struct ScreenImage {
    const uint8_t* bytes;  // the header, then the cells
    constexpr uint16_t Width() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
    constexpr uint16_t Height() const { return static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)); }
    constexpr uint16_t ByteCount() const { return static_cast<uint16_t>(bytes[4] | (bytes[5] << 8)); }
    constexpr const uint8_t* Cells() const { return bytes + 6; }
};

// The kit's pictures (kit.cpp), pointing into the compiled kit; a position page the kit does not
// have is empty.
extern ScreenImage TitleImage;
extern ScreenImage HeaderImage;
extern ScreenImage MenuImage;
extern ScreenImage ArtistPageImage;
extern ScreenImage MusicianPageImage;
extern ScreenImage ProgrammerPageImage;
extern ScreenImage LiteraturePageImage;
extern ScreenImage ModderPageImage;
extern ScreenImage CourierPageImage;
extern ScreenImage DistributionPageImage;
extern ScreenImage GeneralInfoPageImage;
extern ScreenImage EssayPageImage;
extern ScreenImage ClosingImage;

// Copies the image with its top-left cell at (column, row); cells below row 25 are dropped.
void DrawScreenImage(uint8_t column, uint8_t row, const ScreenImage& image);

}  // namespace appgen
