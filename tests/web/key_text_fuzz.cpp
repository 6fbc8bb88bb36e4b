// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for pasted text and browser key names: no crash, only character words and Enter, never
// more words than bytes; a key name types at most two words (ß).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/browser/browser_keys.h"
#include "platform/key_text.h"
#include "platform/keys.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool TextWord(uint16_t word) {
    const uint8_t c = platform::keys::CharacterOf(word);
    return word == platform::keys::Enter || (word == platform::keys::Char(c) && c >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<uint16_t> words = platform::KeyWordsForText(text);
    Check(words.size() <= size);
    for (const uint16_t word : words) Check(TextWord(word));

    // The same bytes as a key event: key and code split at the first NUL, modifiers from the last byte.
    const size_t split = text.find('\0');
    const std::string_view key = text.substr(0, split);
    const std::string_view code =
        split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    const uint8_t mods = size ? data[size - 1] : 0;
    const std::vector<uint16_t> keyWords =
        platform::KeyWordsForDomKey({key, code, (mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0});
    Check(keyWords.size() <= 2);
    for (const uint16_t word : keyWords) {
        if (platform::keys::CharacterOf(word) >= 0x20) Check(TextWord(word));
    }
    return 0;
}
