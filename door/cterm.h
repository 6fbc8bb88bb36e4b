// SPDX-License-Identifier: GPL-2.0-or-later
// CTerm-class clients (SyncTERM and kin): the probe and its reply, the program's font uploaded into a
// loadable slot, and the sequences that give the client back as it was.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace door {

struct CtermAbilities {
    bool loadableFonts = false;  // 1: fonts through device control strings
    bool paletteLoads = false;   // 3: palette entries through OSC 4
    bool fontSelection = false;  // 5: CSI Ps1 ; Ps2 SP D
};

inline constexpr std::string_view CtermProbe = "\x1b[<c";
// Asks for the Font State Report: the first free font slot and the result of the last selection.
inline constexpr std::string_view FontStateQuery = "\x1b[=1n";
inline constexpr size_t FontBytes = 256 * 16;
// The client's last column holds the cursor until the next character, as a VT terminal's does: the
// bottom-right cell can be written without scrolling the screen.
inline constexpr std::string_view LastColumnFlagOn = "\x1b[=4h";
inline constexpr std::string_view LastColumnFlagOff = "\x1b[=4l";

struct CtermReply {
    CtermAbilities abilities;
    size_t begin = 0;  // where the reply lies in the input, so it can be taken out of the keys
    size_t end = 0;
};

// The first complete `CSI < 0 ; Ps... c` in input, if any.
std::optional<CtermReply> FindCtermReply(std::string_view input);

// `CSI = 1 ; first free slot ; result of the last selection (0 done, 1 failed, 99 none) ... n`.
struct FontState {
    int firstFreeSlot = 0;
    int selectionResult = 99;
    size_t begin = 0;  // where the report lies in the input
    size_t end = 0;
};

// The first complete Font State Report in input, if any.
std::optional<FontState> FindFontState(std::string_view input);

// How many bytes at the end of input could still grow into a Font State Report (kept for the next read).
size_t FontStatePrefixLength(std::string_view input);

// `DCS CTerm:Font:<slot>:<base64 of the 256 16-line glyphs> ST`, then `CSI 0 ; <slot> SP D` and the
// Font State Query, whose reply tells whether the client could select it; empty when the font is not
// 4096 bytes.
std::string FontUpload(std::span<const uint8_t> font, int slot);

// Default font, the client's own wrapping and palette, attributes reset, cursor shown.
std::string CtermGiveBack();

std::string Base64(std::span<const uint8_t> bytes);

}  // namespace door
