// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Browser keyboard events (KeyboardEvent key and code) as the PC's BIOS keyboard words.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct DomKeyEvent {
    std::string_view key;   // KeyboardEvent.key: "Enter", "ArrowUp", "F1", "a", "é", ...
    std::string_view code;  // KeyboardEvent.code: the physical key, "KeyS", "Numpad8", ...
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The word a key press types, or nothing when the page should leave the key to the browser (Ctrl-R,
// F12, a lone Shift). Ctrl-S is F10; AltGr (Ctrl and Alt together) types its character.
std::optional<uint16_t> KeyWordForDomKey(const DomKeyEvent& event);

}  // namespace platform
