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
inline constexpr std::string_view FontStateQuery = "\x1b[=1n";
// Slots below this hold the client's predefined fonts.
inline constexpr int ProgramFontSlot = 43;
inline constexpr size_t FontBytes = 256 * 16;

struct CtermReply {
    CtermAbilities abilities;
    size_t begin = 0;  // where the reply lies in the input, so it can be taken out of the keys
    size_t end = 0;
};

// The first complete `CSI < 0 ; Ps... c` in input, if any.
std::optional<CtermReply> FindCtermReply(std::string_view input);

// `DCS CTerm:Font:<slot>:<base64 of the 256 16-line glyphs> ST`, then `CSI 0 ; <slot> SP D`; empty
// when the font is not 4096 bytes.
std::string FontUpload(std::span<const uint8_t> font, int slot = ProgramFontSlot);

// Default font, the client's own palette, attributes reset, cursor shown.
std::string CtermGiveBack();

std::string Base64(std::span<const uint8_t> bytes);

}  // namespace door
