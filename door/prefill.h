// SPDX-License-Identifier: GPL-2.0-or-later
// Names from a drop file made fit for an answer field: printable code page 437 only, cut to the field.
#pragma once
#include <string>
#include <string_view>

namespace door {

// Control bytes (0x00-0x1F, 0x7F) and 0xFF are left out, blanks around the name trimmed, and the rest
// cut to maxLength bytes.
std::string PrefillText(std::string_view untrusted, int maxLength);

}  // namespace door
