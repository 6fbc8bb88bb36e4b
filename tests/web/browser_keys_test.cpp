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
    std::vector<uint16_t> words;
};

TEST(BrowserKeys, KeyboardEventsBecomeBiosWords) {
    const KeyCase cases[] = {
        {"Enter", "NumpadEnter", false, false, false, {keys::Enter}},
        {"Escape", "Escape", false, false, false, {keys::Esc}},
        {"Backspace", "Backspace", false, false, false, {keys::Backspace}},
        {"Tab", "Tab", false, false, false, {keys::Tab}},
        {"F1", "F1", false, false, false, {keys::F1}},
        {"F10", "F10", false, false, false, {keys::F10}},
        {"ArrowUp", "Numpad8", false, false, false, {keys::Up}},  // keypad without Num Lock
        {"ArrowLeft", "ArrowLeft", false, false, false, {keys::Left}},
        {"Delete", "NumpadDecimal", false, false, false, {keys::Delete}},
        {"8", "Numpad8", false, false, false, {keys::Char('8')}},  // with Num Lock: the digit
        {"a", "KeyA", false, false, false, {keys::Char('a')}},
        {" ", "Space", false, false, false, {keys::Char(' ')}},
        {"|", "Backslash", false, false, false, {keys::Char('|')}},
        {"é", "Digit2", false, false, false, {'e'}},  // a letter with an accent: its plain letter
        {"ß", "Minus", false, false, false, {'s', 's'}},
        {"£", "Digit3", false, false, false, {keys::Char(0x9C)}},  // code page 437
        {"@", "KeyQ", true, true, false, {keys::Char('@')}},       // AltGr
        // Ctrl-S is F10 on any layout: the physical S key decides.
        {"s", "KeyS", true, false, false, {keys::F10}},
        {"S", "KeyS", true, false, false, {keys::F10}},
        {"ы", "KeyS", true, false, false, {keys::F10}},
        // Left to the browser: other shortcuts, keys the PC lacks, lone modifiers, dead keys.
        {"r", "KeyR", true, false, false, {}},
        {"s", "KeyS", false, false, true, {}},
        {"Enter", "Enter", false, true, false, {}},
        {"F1", "F1", true, true, false, {}},
        {"F11", "F11", false, false, false, {}},
        {"Shift", "ShiftLeft", false, false, false, {}},
        {"Dead", "BracketLeft", false, false, false, {}},
        {"Unidentified", "", false, false, false, {}},
        {"€", "KeyE", false, false, false, {}},  // not in code page 437
        {"", "", false, false, false, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.code + (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : ""));
        EXPECT_EQ(KeyWordsForDomKey({c.key, c.code, c.ctrl, c.alt, c.meta}), c.words);
    }
}

TEST(BrowserKeys, TypedTextBecomesOneWordPerCharacter) {
    const struct {
        std::string text;
        std::vector<uint16_t> words;
    } cases[] = {
        {"Nyx", {'N', 'y', 'x'}},
        {"a\r\nb\nc\rd", {'a', keys::Enter, 'b', keys::Enter, 'c', keys::Enter, 'd'}},
        {"ü€ß\t", {'u', 's', 's'}},  // the euro sign and the tab are left out
        {"Zoë Łucja Ørsted",
         {'Z', 'o', 'e', ' ', 'L', 'u', 'c', 'j', 'a', ' ', 'O', 'r', 's', 't', 'e', 'd'}},
        {"it’s – “so”… ‘x’—y",
         {'i', 't', '\'', 's', ' ', '-',  ' ', '"',  's', 'o',
          '"', '.', '.',  '.', ' ', '\'', 'x', '\'', '-', 'y'}},  // a word processor's punctuation
        {"Zoe\xCC\x88", {'Z', 'o', 'e'}},                         // a combining accent types nothing
        {"½£ж×", {0xAB, 0x9C}},  // signs in the code page stay its own; others type nothing
        {"x\xC3", {'x'}},        // a sequence cut short ends the text
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeyWordsForText(c.text), c.words);
    }
}

}  // namespace
}  // namespace platform
