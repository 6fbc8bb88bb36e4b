// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Browser keyboard events (KeyboardEvent key and code) as the PC's BIOS keyboard words.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

struct DomKeyEvent {
    std::string_view key;   // KeyboardEvent.key: "Enter", "ArrowUp", "F1", "a", "é", ...
    std::string_view code;  // KeyboardEvent.code: the physical key, "KeyS", "Numpad8", ...
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The words a key press types (two for ß), or none for a key the program has no use for (Ctrl-R,
// F12, a lone Shift). Ctrl-S is F10; AltGr (Ctrl and Alt together) types its character.
std::vector<uint16_t> KeyWordsForDomKey(const DomKeyEvent& event);

}  // namespace platform
