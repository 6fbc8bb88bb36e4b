// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/modgen/mod_writer.h"

#include <cstring>

namespace modgen {

namespace {

constexpr uint16_t Periods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

void PutText(std::vector<uint8_t>& out, const std::string& text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void PutWord(std::vector<uint8_t>& out, std::size_t bytes) {
    const std::size_t words = bytes / 2;
    out.push_back(static_cast<uint8_t>(words >> 8));
    out.push_back(static_cast<uint8_t>(words & 0xFF));
}

}  // namespace

uint16_t Period(int note) {
    return note >= 0 && note < 36 ? Periods[note] : 0;
}

int NoteNumber(const char* text) {
    static constexpr char Names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (std::strlen(text) != 3 || text[2] < '1' || text[2] > '3') return -1;
    for (int i = 0; i < 12; ++i)
        if (text[0] == Names[2 * i] && text[1] == Names[2 * i + 1]) return (text[2] - '1') * 12 + i;
    return -1;
}

std::vector<uint8_t> WriteModule(const Module& module) {
    std::vector<uint8_t> out;
    PutText(out, module.title, 20);
    for (const Instrument& s : module.instruments) {
        PutText(out, s.name, 22);
        PutWord(out, s.data.size());
        out.push_back(0);
        out.push_back(s.volume);
        PutWord(out, s.loopLength ? s.loopStart : 0);
        if (s.loopLength)
            PutWord(out, s.loopLength);
        else
            PutWord(out, 2);  // a one-word loop means none
    }
    out.push_back(static_cast<uint8_t>(module.order.size()));
    out.push_back(module.restart);
    for (std::size_t i = 0; i < 128; ++i) out.push_back(i < module.order.size() ? module.order[i] : 0);
    PutText(out, "M.K.", 4);
    for (const Pattern& pattern : module.patterns)
        for (const auto& row : pattern)
            for (const Cell& c : row) {
                out.push_back(static_cast<uint8_t>((c.instrument & 0xF0) | (c.period >> 8)));
                out.push_back(static_cast<uint8_t>(c.period & 0xFF));
                out.push_back(static_cast<uint8_t>(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F)));
                out.push_back(c.param);
            }
    for (const Instrument& s : module.instruments)
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    return out;
}

}  // namespace modgen
