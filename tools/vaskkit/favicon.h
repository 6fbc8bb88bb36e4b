// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The page's icon made from a kit picture: the left, square part of what is drawn, each cell as its
// upper and lower half in the colours that show most there.
#include <string>

#include "tools/artc/ansi_art.h"

namespace vaskkit {

// An SVG of the picture's drawn part (empty when nothing is drawn).
std::string FaviconSvg(const artc::Picture& picture);

}  // namespace vaskkit
