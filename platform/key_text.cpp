// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/key_text.h"

#include <iterator>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

namespace {

size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Latin-1 and Latin Extended-A from U+00C0: the plain letters each letter is written with (empty for
// the two signs among them).
// clang-format off
constexpr std::string_view LatinBases[] = {
    // U+00C0
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    // U+0150
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// clang-format on

}  // namespace

std::string_view LatinBase(char32_t c) {
    if (c >= 0xC0 && c < 0xC0 + std::size(LatinBases)) return LatinBases[c - 0xC0];
    switch (c) {
        case 0x218:
            return "S";  // Romanian comma-below letters
        case 0x219:
            return "s";
        case 0x21A:
            return "T";
        case 0x21B:
            return "t";
        // Typographic punctuation, as word processors and phone keyboards put it in for the plain
        // signs: the code page has none of it, and dropping it would join words.
        case 0x2010:  // hyphen, non-breaking hyphen, figure dash, en dash, em dash, bar, minus
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            return "-";
        case 0x2018:  // single quotes and the apostrophe, primes
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
            return "'";
        case 0x201C:  // double quotes
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033:
            return "\"";
        case 0x2039:
            return "<";
        case 0x203A:
            return ">";
        case 0x2022:  // bullet
            return "*";
        case 0x2026:
            return "...";
        case 0x2002:  // en, em, thin and narrow spaces
        case 0x2003:
        case 0x2009:
        case 0x202F:
            return " ";
        default:
            return {};
    }
}

std::optional<uint16_t> KeyWordForCharacter(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return keys::Char(static_cast<uint8_t>(c));
    if (c < 0x80) return std::nullopt;
    for (int code = 0x80; code < 256; ++code) {
        if (Cp437ToUnicode[code] == c) return keys::Char(static_cast<uint8_t>(code));
    }
    return std::nullopt;
}

void AppendKeyWords(char32_t c, std::vector<uint16_t>& out) {
    const std::string_view base = LatinBase(c);
    for (const char letter : base) out.push_back(keys::Char(static_cast<uint8_t>(letter)));
    if (!base.empty()) return;
    if (const auto word = KeyWordForCharacter(c)) out.push_back(*word);
}

std::vector<uint16_t> KeyWordsForText(std::string_view utf8) {
    std::vector<uint16_t> words;
    while (!utf8.empty()) {
        const size_t length = Utf8Length(static_cast<unsigned char>(utf8[0]));
        if (utf8.size() < length) break;
        const char32_t c = DecodeUtf8(utf8.substr(0, length));
        utf8.remove_prefix(length);
        if (c == '\r' && !utf8.empty() && utf8[0] == '\n') continue;  // CR LF is one line break
        if (c == '\r' || c == '\n') {
            words.push_back(keys::Enter);
            continue;
        }
        AppendKeyWords(c, words);
    }
    return words;
}

}  // namespace platform
