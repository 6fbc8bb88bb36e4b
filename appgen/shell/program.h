// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "appgen/screen/palette.h"

namespace appgen {

extern Palette SavedPalette;

void ShowTitle();
// The ApplicationGenerator from start-up to the credits; returns the exit status (0).
int RunApplicationGenerator();

}  // namespace appgen
