// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SDL keyboard events as the PC's BIOS keyboard words (scan code << 8 | character).
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/key_text.h"  // KeyWordsForText: the text the window receives

namespace platform {

// A key that types no text: Enter, Esc, Backspace, Tab, F1-F10, arrows, Home, End, Insert, Delete
// (keypad ones too when they do not type digits). Nothing for keys that arrive as text or are unknown.
std::optional<uint16_t> KeyWordForKeyDown(const SDL_Keysym& key);
// Alt+Enter switches between the window and the full screen; it types nothing.
bool IsFullscreenToggle(const SDL_Keysym& key);

}  // namespace platform
