// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC's keyboard: BIOS key words and their scan codes, one definition for the machine, the
// displays, key scripts and the program.
#include <cstdint>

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
// The two halves of a word: what DOS function 07h gives for it (an extended key as 0, then the scan
// code), as the program compares them.
constexpr uint8_t ScanCode(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}
constexpr uint8_t CharacterOf(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}
namespace scan {
inline constexpr uint8_t F1 = ScanCode(keys::F1), F10 = ScanCode(keys::F10), Home = ScanCode(keys::Home);
inline constexpr uint8_t Up = ScanCode(keys::Up), Left = ScanCode(keys::Left), Right = ScanCode(keys::Right);
inline constexpr uint8_t End = ScanCode(keys::End), Down = ScanCode(keys::Down);
inline constexpr uint8_t Insert = ScanCode(keys::Insert), Delete = ScanCode(keys::Delete);
}  // namespace scan
inline constexpr uint8_t EnterChar = CharacterOf(Enter), EscChar = CharacterOf(Esc),
                         SpaceChar = CharacterOf(Space);
}  // namespace keys

}  // namespace platform
