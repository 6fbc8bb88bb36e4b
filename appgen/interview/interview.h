// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "appgen/screen/text.h"

namespace appgen {

void ConductInterview();
Text TrimSpaces(const Text& text);
Text RemoveSpaces(const Text& text);
// RemoveSpaces of the handle, cut to 8 characters, then ".APP".
Text ApplicationFileName(const Text& handle);

}  // namespace appgen
