// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's state as it is at power-on, and the one machine the program runs on. The machine resets it
// here; the BIOS and DOS calls (pc.cpp) work on it.
#include "platform/pc.h"

namespace platform {

namespace {

// The 16 colours a mode set programs into the DAC (IBM VGA BIOS, 6-bit components); the 64 EGA
// colours of the other entries are laid out so that the text attribute colours land on 0-5, 20, 7, 56-63.
constexpr uint8_t EgaLevel(int bitHigh, int bitLow) {
    return static_cast<uint8_t>(bitHigh * 42 + bitLow * 21);
}

std::array<uint8_t, 3> EgaColour(int index) {
    // EGA palette index bits: 0 blue, 1 green, 2 red, 3 secondary blue, 4 secondary green, 5 secondary red
    const int b = (index >> 0) & 1, g = (index >> 1) & 1, r = (index >> 2) & 1;
    const int sb = (index >> 3) & 1, sg = (index >> 4) & 1, sr = (index >> 5) & 1;
    return {EgaLevel(r, sr), EgaLevel(g, sg), EgaLevel(b, sb)};
}

}  // namespace

Pc& ThePc() {
    static Pc pc;
    return pc;
}

std::array<uint8_t, 768> StandardDac() {
    std::array<uint8_t, 768> dac{};
    for (int i = 0; i < 64; ++i) {
        const auto c = EgaColour(i);
        for (int k = 0; k < 3; ++k) dac[i * 3 + k] = c[k];
    }
    // Mode 3 programs DAC entries 0-63 with the EGA colours; the rest start black here as they
    // carry nothing the text mode shows.
    return dac;
}

void ResetPc(Pc& pc) {
    pc = Pc{};
    pc.font = StandardFont();
    pc.dac = StandardDac();
    for (size_t i = 0; i < pc.colourText.size(); i += 2) {
        pc.colourText[i] = 0x20;
        pc.colourText[i + 1] = 0x07;
        pc.monoText[i] = 0x20;
        pc.monoText[i + 1] = 0x07;
    }
}

}  // namespace platform
