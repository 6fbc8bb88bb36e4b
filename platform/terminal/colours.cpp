// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/colours.h"

#include <algorithm>
#include <cstdlib>

#include "platform/render/vga_renderer.h"

namespace platform::terminal {

namespace {

constexpr std::array<std::pair<std::string_view, ColourMode>, 6> ModeNames = {{
    {"palette", ColourMode::Palette},
    {"truecolor", ColourMode::TrueColour},
    {"truecolour", ColourMode::TrueColour},
    {"24bit", ColourMode::TrueColour},
    {"256", ColourMode::Indexed256},
    {"16", ColourMode::Sixteen},
}};

constexpr std::array<uint8_t, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

std::array<Rgb, 16> StandardColours() {
    const std::array<uint8_t, 768> dac = StandardDac();
    std::array<Rgb, 16> colours{};
    for (uint8_t c = 0; c < 16; ++c) {
        const int i = AttributeToDacIndex(c) * 3;
        colours[c] = {dac[i], dac[i + 1], dac[i + 2]};
    }
    return colours;
}

}  // namespace

std::optional<ColourMode> ParseColourMode(std::string_view name) {
    for (const auto& [text, mode] : ModeNames) {
        if (text == name) return mode;
    }
    return std::nullopt;
}

std::string_view ColourModeName(ColourMode mode) {
    switch (mode) {
        case ColourMode::Palette:
            return "palette";
        case ColourMode::TrueColour:
            return "truecolor";
        case ColourMode::Indexed256:
            return "256";
        case ColourMode::Sixteen:
            break;
    }
    return "16";
}

Rgb AttributeColour(const Pc& pc, uint8_t colour) {
    const int i = AttributeToDacIndex(colour) * 3;
    return {pc.dac[i], pc.dac[i + 1], pc.dac[i + 2]};
}

std::array<uint8_t, 3> Colour256(uint8_t index) {
    if (index >= 232) {
        const auto grey = static_cast<uint8_t>(8 + (index - 232) * 10);
        return {grey, grey, grey};
    }
    const int i = index < 16 ? 0 : index - 16;
    return {CubeLevels[i / 36], CubeLevels[i / 6 % 6], CubeLevels[i % 6]};
}

uint8_t Nearest256Colour(Rgb colour) {
    const int r = DacTo8Bit(colour.red), g = DacTo8Bit(colour.green), b = DacTo8Bit(colour.blue);
    uint8_t best = 16;
    int bestDistance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
        const auto c = Colour256(static_cast<uint8_t>(index));
        // Weighted as the eye sees it, so that a fade's greens and blues stay apart.
        const int dr = r - c[0], dg = g - c[1], db = b - c[2];
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint8_t>(index);
        }
    }
    return best;
}

uint8_t NearestStandardColour(Rgb colour) {
    static const std::array<Rgb, 16> standard = StandardColours();
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (uint8_t c = 0; c < 16; ++c) {
        const int dr = colour.red - standard[c].red;
        const int dg = colour.green - standard[c].green;
        const int db = colour.blue - standard[c].blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

uint8_t SixteenColour(const Pc& pc, uint8_t colour) {
    static const std::array<Rgb, 16> standard = StandardColours();
    const Rgb shown = AttributeColour(pc, colour);
    const Rgb full = standard[colour & 15];
    const int fullMax = std::max({full.red, full.green, full.blue});
    const int shownMax = std::max({shown.red, shown.green, shown.blue});
    if (fullMax == 0) return NearestStandardColour(shown);
    // A dimmed copy: every component the standard one scaled by shownMax / fullMax, give or take one.
    const auto scaled = [&](int standardComponent, int shownComponent) {
        return std::abs(standardComponent * shownMax - shownComponent * fullMax) <= fullMax;
    };
    if (shownMax <= fullMax && scaled(full.red, shown.red) && scaled(full.green, shown.green) &&
        scaled(full.blue, shown.blue)) {
        return shownMax * 2 >= fullMax ? static_cast<uint8_t>(colour & 15) : 0;
    }
    return NearestStandardColour(shown);
}

}  // namespace platform::terminal
