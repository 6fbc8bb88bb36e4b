// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/key_text.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

namespace {

size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::optional<uint16_t> KeyWordForCharacter(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return keys::Char(static_cast<uint8_t>(c));
    if (c < 0x80) return std::nullopt;
    for (int code = 0x80; code < 256; ++code) {
        if (Cp437ToUnicode[code] == c) return keys::Char(static_cast<uint8_t>(code));
    }
    return std::nullopt;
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
        if (const auto word = KeyWordForCharacter(c)) words.push_back(*word);
    }
    return words;
}

}  // namespace platform
