// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/vaskkit/favicon.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vaskkit {

namespace {

// The VGA text mode's 16 colours.
constexpr std::array<uint32_t, 16> Colours = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t Mix(uint32_t ink, uint32_t paper, int inkQuarters) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = ink >> shift & 0xFF, b = paper >> shift & 0xFF;
        out |= (a * inkQuarters + b * (4 - inkQuarters)) / 4 << shift;
    }
    return out;
}

// The upper and lower half of a cell.
std::array<uint32_t, 2> Halves(const artc::Cell& cell) {
    const uint32_t ink = Colours[cell.attribute & 0x0F], paper = Colours[cell.attribute >> 4 & 0x07];
    switch (cell.character) {
        case 0x00:
        case 0x20:
        case 0xFF:
            return {paper, paper};
        case 0xDB:
            return {ink, ink};
        case 0xDF:
            return {ink, paper};
        case 0xDC:
            return {paper, ink};
        case 0xB0:
            return {Mix(ink, paper, 1), Mix(ink, paper, 1)};
        case 0xB1:
        case 0xDD:
        case 0xDE:
            return {Mix(ink, paper, 2), Mix(ink, paper, 2)};
        case 0xB2:
            return {Mix(ink, paper, 3), Mix(ink, paper, 3)};
        default:  // a letter or a line covers about a third of its cell
            return {Mix(ink, paper, 1), Mix(ink, paper, 1)};
    }
}

}  // namespace

std::string FaviconSvg(const artc::Picture& picture) {
    const auto drawn = [&](int column, int row) {
        const std::array<uint32_t, 2> h = Halves(picture.At(column, row));
        return h[0] != 0 || h[1] != 0;
    };
    const auto columnDrawn = [&](int column) {
        for (int row = 1; row <= picture.height; ++row)
            if (drawn(column, row)) return true;
        return false;
    };
    // The first letter of a logo: from the first drawn column to the next column left blank.
    int left = 1;
    while (left <= picture.width && !columnDrawn(left)) ++left;
    if (left > picture.width) return {};
    int right = left;
    while (right < picture.width && columnDrawn(right + 1)) ++right;
    int top = picture.height, bottom = 1;
    for (int row = 1; row <= picture.height; ++row)
        for (int column = left; column <= right; ++column)
            if (drawn(column, row)) {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    // A cell is 9 by 16 pixels: a wide run is cut to a square.
    const int rows = bottom - top + 1;
    right = std::min(right, left + std::max(1, (rows * 16 + 8) / 9) - 1);
    const int columns = right - left + 1, size = std::max(columns * 9, rows * 16);
    char text[160];
    std::snprintf(
        text, sizeof text,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n"
        "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n",
        size, size, size, size);
    std::string svg = text;
    const int x0 = (size - columns * 9) / 2, y0 = (size - rows * 16) / 2;
    for (int row = top; row <= bottom; ++row)
        for (int half = 0; half < 2; ++half)
            for (int column = left; column <= right;) {
                const uint32_t colour = Halves(picture.At(column, row))[half];
                int end = column + 1;
                while (end <= right && Halves(picture.At(end, row))[half] == colour) ++end;
                if (colour != 0) {
                    std::snprintf(text, sizeof text,
                                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"8\" fill=\"#%06X\"/>\n",
                                  x0 + (column - left) * 9, y0 + (row - top) * 16 + half * 8,
                                  (end - column) * 9, colour);
                    svg += text;
                }
                column = end;
            }
    return svg + "</svg>\n";
}

}  // namespace vaskkit
