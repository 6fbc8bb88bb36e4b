// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/key_mapping.h"

#include <array>
#include <utility>

#include "platform/key_script.h"

namespace platform {

namespace {

constexpr std::array<std::pair<SDL_Keycode, uint16_t>, 31> SpecialKeys = {{
    {SDLK_RETURN, keys::Enter},     {SDLK_KP_ENTER, keys::Enter},
    {SDLK_ESCAPE, keys::Esc},       {SDLK_BACKSPACE, keys::Backspace},
    {SDLK_TAB, keys::Tab},          {SDLK_F1, keys::Function(1)},
    {SDLK_F2, keys::Function(2)},   {SDLK_F3, keys::Function(3)},
    {SDLK_F4, keys::Function(4)},   {SDLK_F5, keys::Function(5)},
    {SDLK_F6, keys::Function(6)},   {SDLK_F7, keys::Function(7)},
    {SDLK_F8, keys::Function(8)},   {SDLK_F9, keys::Function(9)},
    {SDLK_F10, keys::Function(10)}, {SDLK_UP, keys::Up},
    {SDLK_DOWN, keys::Down},        {SDLK_LEFT, keys::Left},
    {SDLK_RIGHT, keys::Right},      {SDLK_HOME, keys::Home},
    {SDLK_END, keys::End},          {SDLK_INSERT, keys::Insert},
    {SDLK_DELETE, keys::Delete},    {SDLK_KP_8, keys::Up},
    {SDLK_KP_2, keys::Down},        {SDLK_KP_4, keys::Left},
    {SDLK_KP_6, keys::Right},       {SDLK_KP_7, keys::Home},
    {SDLK_KP_1, keys::End},         {SDLK_KP_0, keys::Insert},
    {SDLK_KP_PERIOD, keys::Delete},
}};

}  // namespace

std::optional<uint16_t> KeyWordForKeyDown(const SDL_Keysym& key) {
    // With Num Lock on the keypad types its digits as text instead.
    const bool keypad = key.sym >= SDLK_KP_1 && key.sym <= SDLK_KP_PERIOD;
    if (keypad && (key.mod & KMOD_NUM)) return std::nullopt;
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
    for (const auto& [sym, word] : SpecialKeys) {
        if (sym == key.sym) return word;
    }
    return std::nullopt;
}

bool IsFullscreenToggle(const SDL_Keysym& key) {
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) &&
           !(key.mod & (KMOD_CTRL | KMOD_GUI));
}

}  // namespace platform
