// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "appgen/shell/images.h"

namespace appgen {

// Completed when F10 ends the page; Abandoned when Esc is confirmed and its answers cleared.
enum class PageOutcome { Completed, Abandoned };

PageOutcome RunQuestionPage(const ScreenImage& image, uint8_t firstQuestion, uint8_t lastQuestion);

}  // namespace appgen
