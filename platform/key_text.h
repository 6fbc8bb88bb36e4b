// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Typed or pasted text (UTF-8) as the PC's BIOS keyboard words, in code page 437; every display
// that receives text from its host shares it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The plain ASCII a Latin letter with an accent (or a ligature, or ß) or a typographic sign is typed
// as, since the program takes ASCII only in its fields: "e" for é and ë, "ss" for ß, "AE" for Æ, "'"
// for ’, "-" for –, "..." for …; empty for anything else.
std::string_view LatinBase(char32_t c);
// The word that types one character, or nothing when code page 437 lacks it (or it is a control).
std::optional<uint16_t> KeyWordForCharacter(char32_t c);
// The words one character types: its plain letters, else its code page 437 word, else none.
void AppendKeyWords(char32_t c, std::vector<uint16_t>& out);
// The words of each character; a line break (CR LF, CR or LF) is Enter; characters the code page lacks
// are left out, and a sequence cut short ends the text.
std::vector<uint16_t> KeyWordsForText(std::string_view utf8);

}  // namespace platform
