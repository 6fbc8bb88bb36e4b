// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/cterm.h"

namespace door {

namespace {

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Parameters of a reply starting at input[i] (just behind its introducer) up to and past its final
// byte; false when it is not one, or not complete.
bool ReadParameters(std::string_view input, size_t& i, std::vector<int>& parameters, char final) {
    int value = -1;
    for (; i < input.size(); ++i) {
        const char c = input[i];
        if (c >= '0' && c <= '9') {
            value = value < 0 ? c - '0' : (value < 10000 ? value * 10 + (c - '0') : value);
        } else if (c == ';') {
            parameters.push_back(value < 0 ? 0 : value);
            value = -1;
        } else if (c == final) {
            parameters.push_back(value < 0 ? 0 : value);
            ++i;
            return true;
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

std::optional<CtermReply> FindCtermReply(std::string_view input) {
    for (size_t start = input.find("\x1b[<"); start != std::string_view::npos;
         start = input.find("\x1b[<", start + 1)) {
        size_t i = start + 3;
        std::vector<int> parameters;
        if (!ReadParameters(input, i, parameters, 'c') || parameters.empty() || parameters[0] != 0) continue;
        CtermReply reply;
        for (size_t p = 1; p < parameters.size(); ++p) {
            if (parameters[p] == 1) reply.abilities.loadableFonts = true;
            if (parameters[p] == 3) reply.abilities.paletteLoads = true;
            if (parameters[p] == 5) reply.abilities.fontSelection = true;
        }
        reply.begin = start;
        reply.end = i;
        return reply;
    }
    return std::nullopt;
}

std::optional<FontState> FindFontState(std::string_view input) {
    for (size_t start = input.find("\x1b[=1"); start != std::string_view::npos;
         start = input.find("\x1b[=1", start + 1)) {
        std::vector<int> parameters;
        size_t i = start + 3;
        if (!ReadParameters(input, i, parameters, 'n')) continue;
        if (parameters.size() < 3 || parameters[0] != 1) continue;
        FontState state;
        state.firstFreeSlot = parameters[1];
        state.selectionResult = parameters[2];
        state.begin = start;
        state.end = i;
        return state;
    }
    return std::nullopt;
}

size_t FontStatePrefixLength(std::string_view input) {
    const size_t start = input.rfind('\x1b');
    if (start == std::string_view::npos || input.size() - start > 64) return 0;
    constexpr std::string_view Lead = "\x1b[=";
    const std::string_view tail = input.substr(start);
    if (tail.size() <= Lead.size()) return Lead.substr(0, tail.size()) == tail ? tail.size() : 0;
    if (tail.substr(0, Lead.size()) != Lead) return 0;
    for (const char c : tail.substr(Lead.size())) {
        if (!(c >= '0' && c <= '9') && c != ';') return 0;
    }
    return tail.size();
}

std::string Base64(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        const uint32_t group = bytes[i] << 16 | (n > 1 ? bytes[i + 1] << 8 : 0) | (n > 2 ? bytes[i + 2] : 0);
        text.push_back(Base64Digits[group >> 18 & 63]);
        text.push_back(Base64Digits[group >> 12 & 63]);
        text.push_back(n > 1 ? Base64Digits[group >> 6 & 63] : '=');
        text.push_back(n > 2 ? Base64Digits[group & 63] : '=');
    }
    return text;
}

std::string FontUpload(std::span<const uint8_t> font, int slot) {
    if (font.size() != FontBytes) return {};
    const std::string number = std::to_string(slot);
    return "\x1bPCTerm:Font:" + number + ":" + Base64(font) + "\x1b\\" + "\x1b[0;" + number + " D" +
           std::string(FontStateQuery);
}

std::string CtermGiveBack() {
    return "\x1b[0;0 D"
           "\x1b[=4l"
           "\x1b]104\x1b\\"
           "\x1b[0m"
           "\x1b[?25h";
}

}  // namespace door
