// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/browser/browser_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_text.h"
#include "platform/keys.h"

namespace platform {

namespace {

// KeyboardEvent.key names; the keypad's cursor keys arrive under the same names when Num Lock is off,
// and as digits (text) when it is on.
constexpr std::array<std::pair<std::string_view, uint16_t>, 22> NamedKeys = {{
    {"Enter", keys::Enter},    {"Escape", keys::Esc},       {"Backspace", keys::Backspace},
    {"Tab", keys::Tab},        {"F1", keys::Function(1)},   {"F2", keys::Function(2)},
    {"F3", keys::Function(3)}, {"F4", keys::Function(4)},   {"F5", keys::Function(5)},
    {"F6", keys::Function(6)}, {"F7", keys::Function(7)},   {"F8", keys::Function(8)},
    {"F9", keys::Function(9)}, {"F10", keys::Function(10)}, {"ArrowUp", keys::Up},
    {"ArrowDown", keys::Down}, {"ArrowLeft", keys::Left},   {"ArrowRight", keys::Right},
    {"Home", keys::Home},      {"End", keys::End},          {"Insert", keys::Insert},
    {"Delete", keys::Delete},
}};

}  // namespace

std::vector<uint16_t> KeyWordsForDomKey(const DomKeyEvent& event) {
    // Ctrl-S saves the answers, as F10 does, on any layout (the physical S key).
    if (event.ctrl && !event.alt && !event.meta && event.code == "KeyS") return {keys::F10};
    const bool altGr = event.ctrl && event.alt;
    if (event.meta || ((event.ctrl || event.alt) && !altGr)) return {};
    for (const auto& [name, word] : NamedKeys) {
        if (name == event.key) return altGr ? std::vector<uint16_t>() : std::vector<uint16_t>{word};
    }
    // One character: the key types it ("Dead", "Shift", "Unidentified" are longer).
    const std::string_view key = event.key;
    std::vector<uint16_t> words;
    if (key.empty()) return words;
    const auto lead = static_cast<unsigned char>(key[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == key.size()) AppendKeyWords(DecodeUtf8(key), words);
    return words;
}

}  // namespace platform
