// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Screen effects paced one step per frame, and the console services around them.
#include <cstdint>

#include "appgen/shell/images.h"
#include "formats/kit_layout.h"

namespace appgen {

// Where the title, the menu and the pages rest.
inline constexpr uint8_t TitleTopRow = formats::KitTitleTopRow;
inline constexpr uint8_t PageTopRow = formats::KitPageTopRow;

void SlideInImage(const ScreenImage& image, uint8_t topRow);
void SlideOutBelow(uint8_t startRow);
void MeltScreen();
void ClearToBackground(uint8_t colour);
void BiosWait(uint16_t units);  // units x 65,536 microseconds
bool KeyAvailable();
uint8_t ReadKeyCode();
void DrainKeys();

}  // namespace appgen
