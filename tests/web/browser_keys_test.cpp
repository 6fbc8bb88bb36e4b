// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/key_text.h"

namespace platform {
namespace {

struct KeyCase {
    const char* key;
    const char* code;
    bool ctrl, alt, meta;
    std::optional<uint16_t> word;
};

TEST(BrowserKeys, KeyboardEventsBecomeBiosWords) {
    const KeyCase cases[] = {
        {"Enter", "NumpadEnter", false, false, false, keys::Enter},
        {"Escape", "Escape", false, false, false, keys::Esc},
        {"Backspace", "Backspace", false, false, false, keys::Backspace},
        {"Tab", "Tab", false, false, false, keys::Tab},
        {"F1", "F1", false, false, false, keys::F1},
        {"F10", "F10", false, false, false, keys::F10},
        {"ArrowUp", "Numpad8", false, false, false, keys::Up},  // keypad without Num Lock
        {"ArrowLeft", "ArrowLeft", false, false, false, keys::Left},
        {"Delete", "NumpadDecimal", false, false, false, keys::Delete},
        {"8", "Numpad8", false, false, false, keys::Char('8')},  // with Num Lock: the digit
        {"a", "KeyA", false, false, false, keys::Char('a')},
        {" ", "Space", false, false, false, keys::Space & 0xFF},
        {"|", "Backslash", false, false, false, keys::Char('|')},
        {"é", "Digit2", false, false, false, keys::Char(0x82)},  // code page 437
        {"£", "Digit3", false, false, false, keys::Char(0x9C)},
        {"@", "KeyQ", true, true, false, keys::Char('@')},  // AltGr
        // Ctrl-S is F10 on any layout: the physical S key decides.
        {"s", "KeyS", true, false, false, keys::F10},
        {"S", "KeyS", true, false, false, keys::F10},
        {"ы", "KeyS", true, false, false, keys::F10},
        // Left to the browser: other shortcuts, keys the PC lacks, lone modifiers, dead keys.
        {"r", "KeyR", true, false, false, std::nullopt},
        {"s", "KeyS", false, false, true, std::nullopt},
        {"Enter", "Enter", false, true, false, std::nullopt},
        {"F1", "F1", true, true, false, std::nullopt},
        {"F11", "F11", false, false, false, std::nullopt},
        {"Shift", "ShiftLeft", false, false, false, std::nullopt},
        {"Dead", "BracketLeft", false, false, false, std::nullopt},
        {"Unidentified", "", false, false, false, std::nullopt},
        {"€", "KeyE", false, false, false, std::nullopt},  // not in code page 437
        {"", "", false, false, false, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.code + (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : ""));
        const auto word = KeyWordForDomKey({c.key, c.code, c.ctrl, c.alt, c.meta});
        EXPECT_EQ(word, c.word);
    }
}

TEST(BrowserKeys, TypedTextBecomesOneWordPerCharacter) {
    const struct {
        std::string text;
        std::vector<uint16_t> words;
    } cases[] = {
        {"Nyx", {'N', 'y', 'x'}},
        {"a\r\nb\nc\rd", {'a', keys::Enter, 'b', keys::Enter, 'c', keys::Enter, 'd'}},
        {"ü€ß\t", {0x81, 0xE1}},  // the euro sign and the tab are left out
        {"x\xC3", {'x'}},         // a sequence cut short ends the text
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeyWordsForText(c.text), c.words);
    }
}

}  // namespace
}  // namespace platform
