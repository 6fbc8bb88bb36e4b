// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/modgen/song.h"

#include <cmath>
#include <cstdint>
#include <sstream>

namespace modgen {

namespace {

constexpr double Pi = 3.14159265358979;
constexpr double BaseRateHz = 8287;  // what a sample plays at on C-2 (period 428, PAL clock)

enum : uint8_t { Bass = 1, Lead, Pad, Kick, Snare, Hat };

int8_t Clip(double v) {
    const long s = std::lround(v * 127);
    return static_cast<int8_t>(s > 127 ? 127 : s < -128 ? -128 : s);
}

// Deterministic noise, so that every build writes the same module.
double Noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 23) - 1.0;
}

// Cycles of `period` samples whose upper harmonics fade from `startBright` to `endBright`; the last
// cycle is the loop, so a held note keeps the end colour.
Instrument Harmonic(const char* name, int period, int cycles, double startBright, double endBright,
                    bool oddOnly, double level, uint8_t volume) {
    Instrument s{name, {}, volume, 0, 0};
    for (int c = 0; c < cycles; ++c) {
        const double bright = startBright + (endBright - startBright) * c / (cycles - 1);
        double peak = 0;
        std::vector<double> cycle(period);
        for (int t = 0; t < period; ++t) {
            for (int h = 1; h <= period / 4; ++h) {
                if (oddOnly && h % 2 == 0) continue;
                cycle[t] += std::pow(bright, h - 1) / h * std::sin(2 * Pi * h * t / period);
            }
            peak = std::fmax(peak, std::fabs(cycle[t]));
        }
        for (double v : cycle) s.data.push_back(Clip(level * v / peak));
    }
    s.loopStart = static_cast<std::size_t>(period) * (cycles - 1);
    s.loopLength = period;
    return s;
}

Instrument Drum(const char* name, double seconds, uint8_t volume, double (*shape)(double, uint32_t&)) {
    Instrument s{name, {}, volume, 0, 0};
    uint32_t seed = 0x5eed;
    const int length = static_cast<int>(seconds * BaseRateHz) & ~1;
    for (int i = 0; i < length; ++i) s.data.push_back(Clip(shape(i / BaseRateHz, seed)));
    return s;
}

double KickShape(double t, uint32_t&) {
    // A falling sine; its phase is the integral of 50 + 110 e^(-t/0.03) Hz.
    const double phase = 2 * Pi * (50 * t + 110 * 0.03 * (1 - std::exp(-t / 0.03)));
    return 0.95 * std::exp(-t / 0.12) * std::sin(phase);
}

double SnareShape(double t, uint32_t& seed) {
    return 0.6 * std::exp(-t / 0.07) * Noise(seed) + 0.4 * std::exp(-t / 0.04) * std::sin(2 * Pi * 190 * t);
}

double HatShape(double t, uint32_t& seed) {
    const double a = Noise(seed);
    const double b = Noise(seed);
    return 0.5 * std::exp(-t / 0.02) * (a - b);
}

// One channel of a pattern from 64 tokens: a note ("A-2"), "." to hold, "^" to cut.
void WriteTrack(Pattern& p, int channel, uint8_t instrument, const std::string& tokens,
                uint8_t holdEffect = 0, uint8_t holdParam = 0) {
    std::istringstream in(tokens);
    std::string token;
    for (int row = 0; row < Rows && in >> token; ++row) {
        Cell& c = p[row][channel];
        if (token == "^") {
            c.effect = 0xC;
            c.param = 0;
        } else if (token != ".") {
            c.instrument = instrument;
            c.period = Period(NoteNumber(token.c_str()));
        } else {
            c.effect = holdEffect;
            c.param = holdParam;
        }
    }
}

// Drum hits: K kick, S snare, H hat, "." nothing.
void WriteDrums(Pattern& p, const std::string& hits) {
    for (int row = 0; row < Rows && row < static_cast<int>(hits.size()); ++row) {
        Cell& c = p[row][3];
        switch (hits[row]) {
            case 'K':
                c = {Kick, Period(NoteNumber("C-2")), 0, 0};
                break;
            case 'S':
                c = {Snare, Period(NoteNumber("C-2")), 0, 0};
                break;
            case 'H':
                c = {Hat, Period(NoteNumber("C-3")), 0, 0};
                break;
            default:
                break;
        }
    }
}

// The chord of each bar as an arpeggio: the root, then a minor or major triad every row.
void WriteChords(Pattern& p, const char* const roots[4], const bool minor[4]) {
    for (int bar = 0; bar < 4; ++bar)
        for (int r = 0; r < 16; ++r) {
            Cell& c = p[bar * 16 + r][2];
            if (r == 0) {
                c.instrument = Pad;
                c.period = Period(NoteNumber(roots[bar]));
            }
            c.effect = 0x0;
            c.param = minor[bar] ? 0x37 : 0x47;
        }
}

const char* const ChordRoots[4] = {"A-2", "F-2", "C-2", "G-2"};
const bool ChordMinor[4] = {true, false, false, false};

const char* const BassLine =
    "A-1 . . . A-1 . A-2 . A-1 . E-2 . A-1 . A-2 . "
    "F-1 . . . F-1 . F-2 . F-1 . C-2 . F-1 . F-2 . "
    "C-2 . . . C-2 . C-3 . C-2 . G-2 . C-2 . C-3 . "
    "G-1 . . . G-1 . G-2 . G-1 . D-2 . G-1 . G-2 .";

const char* const BassSparse =
    "A-1 . . . . . . . . . . . . . . . "
    "F-1 . . . . . . . . . . . . . . . "
    "C-2 . . . . . . . . . . . . . . . "
    "G-1 . . . . . . . . . . . . . G-1 .";

const char* const MelodyA =
    "E-3 . . . C-3 . D-3 . E-3 . . . A-2 . . . "
    "F-3 . . . E-3 . C-3 . A-2 . . . C-3 . . . "
    "G-3 . . . E-3 . . . C-3 . D-3 . E-3 . . . "
    "D-3 . . . B-2 . . . G-2 . . . B-2 . D-3 .";

const char* const MelodyB =
    "A-2 . C-3 . E-3 . A-3 . G-3 . E-3 . C-3 . E-3 . "
    "F-3 . . . A-3 . . . G-3 . F-3 . E-3 . . . "
    "E-3 . G-3 . C-3 . . . E-3 . D-3 . C-3 . ^ . "
    "B-2 . . . D-3 . . . G-3 . . . D-3 . B-2 .";

const char* const BeatFull = "K.H.S.H.K.K.S.HHK.H.S.H.K.K.S.HHK.H.S.H.K.K.S.HHK.H.S.H.K.KSS.SS";
const char* const BeatHats = "H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.H.K.H.S.SS";
const char* const BeatBreak = "K.......K.......K.......K.......K.......K.......K.......K...S.S.";

Pattern MakePattern(const char* bass, const char* melody, const char* beat) {
    Pattern p{};
    WriteTrack(p, 0, Bass, bass);
    if (melody) WriteTrack(p, 1, Lead, melody, 0xA, 0x01);  // held lead notes die away slowly
    WriteChords(p, ChordRoots, ChordMinor);
    WriteDrums(p, beat);
    return p;
}

}  // namespace

Module ComposeSong() {
    Module m;
    m.title = "vaskapp theme";
    m.instruments[Bass - 1] = Harmonic("bass", 64, 9, 0.85, 0.45, false, 0.9, 60);
    m.instruments[Lead - 1] = Harmonic("lead", 32, 6, 0.9, 0.6, true, 0.8, 40);
    m.instruments[Pad - 1] = Harmonic("chord", 32, 2, 0.35, 0.35, false, 0.8, 26);
    m.instruments[Kick - 1] = Drum("kick", 0.30, 64, KickShape);
    m.instruments[Snare - 1] = Drum("snare", 0.30, 44, SnareShape);
    m.instruments[Hat - 1] = Drum("hat", 0.08, 30, HatShape);
    m.patterns.push_back(MakePattern(BassLine, nullptr, BeatHats));
    m.patterns.push_back(MakePattern(BassLine, MelodyA, BeatFull));
    m.patterns.push_back(MakePattern(BassLine, MelodyB, BeatFull));
    m.patterns.push_back(MakePattern(BassSparse, MelodyA, BeatBreak));
    m.patterns[0][0][3].effect = 0xF;  // speed 5: a row every 100 ms
    m.patterns[0][0][3].param = 5;
    m.order = {0, 1, 2, 3, 1, 2};
    return m;
}

}  // namespace modgen
