// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Key scripts: keys to type, as text. Printable characters type themselves; {Enter} {Esc} {BS} {Tab}
// {Space} {F1}..{F10} {Up} {Down} {Left} {Right} {Home} {End} {Ins} {Del} name keys; {{ is a brace;
// line breaks are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// BIOS keyboard words: scan code in the high byte, character in the low byte (0 for extended keys).
namespace keys {
inline constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, Tab = 0x0F09, Space = 0x3920;
inline constexpr uint16_t F1 = 0x3B00, F10 = 0x4400, Home = 0x4700, Up = 0x4800, Left = 0x4B00;
inline constexpr uint16_t Right = 0x4D00, End = 0x4F00, Down = 0x5000, Insert = 0x5200, Delete = 0x5300;
constexpr uint16_t Function(int n) {
    return static_cast<uint16_t>((0x3A + n) << 8);
}  // F1..F10
constexpr uint16_t Char(uint8_t c) {
    return c;
}
}  // namespace keys

struct KeyScript {
    std::vector<uint16_t> keys;
    std::string error;  // empty when the text parsed
};

KeyScript ParseKeyScript(std::string_view text);

// Reads and parses the script file at path; the error names the file. The file's text goes to text
// when given.
KeyScript ReadKeyScriptFile(const std::string& path, std::string* text = nullptr);

}  // namespace platform
