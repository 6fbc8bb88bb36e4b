// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Typed or pasted text (UTF-8) as the PC's BIOS keyboard words, in code page 437; every display
// that receives text from its host shares it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The word that types one character, or nothing when code page 437 lacks it (or it is a control).
std::optional<uint16_t> KeyWordForCharacter(char32_t c);
// One word per character; a line break (CR LF, CR or LF) is Enter; characters the code page lacks
// are left out, and a sequence cut short ends the text.
std::vector<uint16_t> KeyWordsForText(std::string_view utf8);

}  // namespace platform
