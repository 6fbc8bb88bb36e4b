// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/key_mapping.h"

#include <gtest/gtest.h>

#include "platform/key_script.h"

namespace {

namespace keys = platform::keys;

SDL_Keysym Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.sym = sym;
    key.mod = mod;
    return key;
}

TEST(KeyMappingTest, KeysWithoutTextBecomeThePcKeyWords) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        uint16_t word;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, keys::Enter},
        {SDLK_KP_ENTER, KMOD_NUM, keys::Enter},
        {SDLK_ESCAPE, KMOD_NONE, keys::Esc},
        {SDLK_BACKSPACE, KMOD_NONE, keys::Backspace},
        {SDLK_TAB, KMOD_NONE, keys::Tab},
        {SDLK_F1, KMOD_NONE, keys::F1},
        {SDLK_F10, KMOD_NONE, keys::F10},
        {SDLK_F5, KMOD_SHIFT, keys::Function(5)},
        {SDLK_UP, KMOD_NONE, keys::Up},
        {SDLK_DOWN, KMOD_NONE, keys::Down},
        {SDLK_LEFT, KMOD_NONE, keys::Left},
        {SDLK_RIGHT, KMOD_NONE, keys::Right},
        {SDLK_HOME, KMOD_NONE, keys::Home},
        {SDLK_END, KMOD_NONE, keys::End},
        {SDLK_INSERT, KMOD_NONE, keys::Insert},
        {SDLK_DELETE, KMOD_NONE, keys::Delete},
        {SDLK_UP, KMOD_SHIFT, keys::Up},
        {SDLK_RETURN, KMOD_CAPS, keys::Enter},
        // Without Num Lock the keypad is the cursor block.
        {SDLK_KP_8, KMOD_NONE, keys::Up},
        {SDLK_KP_2, KMOD_NONE, keys::Down},
        {SDLK_KP_4, KMOD_NONE, keys::Left},
        {SDLK_KP_6, KMOD_NONE, keys::Right},
        {SDLK_KP_7, KMOD_NONE, keys::Home},
        {SDLK_KP_1, KMOD_NONE, keys::End},
        {SDLK_KP_0, KMOD_NONE, keys::Insert},
        {SDLK_KP_PERIOD, KMOD_NONE, keys::Delete},
    };
    for (const Case& c : cases) {
        const auto word = platform::KeyWordForKeyDown(Key(c.sym, c.mod));
        ASSERT_TRUE(word.has_value()) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(*word, c.word) << SDL_GetKeyName(c.sym);
    }
}

TEST(KeyMappingTest, TextKeysModifiedKeysAndUnknownKeysGiveNothing) {
    const SDL_Keysym cases[] = {
        Key(SDLK_a),
        Key(SDLK_SPACE),
        Key(SDLK_1),
        Key(SDLK_KP_8, KMOD_NUM),  // types "8" as text
        Key(SDLK_F10, KMOD_LCTRL),
        Key(SDLK_RETURN, KMOD_LALT),
        Key(SDLK_TAB, KMOD_LGUI),
        Key(SDLK_F11),
        Key(SDLK_PAGEUP),
        Key(SDLK_LSHIFT),
    };
    for (const SDL_Keysym& key : cases) {
        EXPECT_FALSE(platform::KeyWordForKeyDown(key).has_value()) << SDL_GetKeyName(key.sym);
    }
}

TEST(KeyMappingTest, AltEnterSwitchesTheFullScreenAndNothingElseDoes) {
    EXPECT_TRUE(platform::IsFullscreenToggle(Key(SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(platform::IsFullscreenToggle(Key(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM)));
    EXPECT_FALSE(platform::IsFullscreenToggle(Key(SDLK_RETURN)));
    EXPECT_FALSE(platform::IsFullscreenToggle(Key(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL)));
    EXPECT_FALSE(platform::IsFullscreenToggle(Key(SDLK_F10, KMOD_LALT)));
}

TEST(KeyMappingTest, TextArrivesInCodePage437) {
    struct Case {
        const char* utf8;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"Text | 80x25 ", {'T', 'e', 'x', 't', ' ', '|', ' ', '8', '0', 'x', '2', '5', ' '}},
        {"{~}", {'{', '~', '}'}},
        {"\xC3\xA9", {'e'}},                 // é: its plain letter
        {"\xC3\x9C\xC3\xA4", {'U', 'a'}},    // Üä
        {"\xC2\xA3", {0x9C}},                // £
        {"\xE2\x82\xAC", {}},                // € is not in the code page
        {"a\xF0\x9F\x98\x80z", {'a', 'z'}},  // neither is an emoji
        {"\x7F", {}},
        {"\xC3", {}},  // a cut-off sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::KeyWordsForText(c.utf8), c.words) << c.utf8;
    }
}

}  // namespace
