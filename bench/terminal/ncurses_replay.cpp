// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/terminal/ncurses_replay.h"

#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/render/vga_renderer.h"

// The wide-character calls, and no curses macros that would clash with names of ours (term.h still
// defines the capability names, such as lines).
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace vaskbench {

namespace {

using namespace platform;
using platform::terminal::AnsiIndex;
using platform::terminal::AttributeColour;
using platform::terminal::Rgb;

constexpr const char* TermName = "xterm-256color";

int64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// ncurses takes colours as 0-1000 and sends value * 255 / 1000: the smallest value that gives the
// 8-bit colour the VGA shows.
short Permille(uint8_t dac6) {
    return static_cast<short>((DacTo8Bit(dac6) * 1000 + 254) / 255);
}

bool Blank(uint8_t code) {
    return code == 0x00 || code == 0x20 || code == 0xFF;
}

// What the cell shows: the glyph (a loaded glyph's stand-in), blank while blinking off (a glyph in
// its background colour shows nothing either way).
char32_t ShownGlyph(const Pc& pc, uint8_t code, uint8_t attribute, bool blinkVisible) {
    if (Blank(code)) return U' ';
    const bool unseen = AttributeColour(pc, attribute & 15) == AttributeColour(pc, (attribute >> 4) & 7);
    if ((attribute & 0x80) && !blinkVisible && !unseen) return U' ';
    if (pc.loadedGlyphs[code] && pc.glyphStandIn[code]) return DecodeUtf8(pc.glyphStandIn[code]);
    return Cp437ToUnicode[code];
}

std::array<uint8_t, 3> Shown8Bit(const Pc& pc, uint8_t colour) {
    const Rgb c = AttributeColour(pc, colour);
    return {DacTo8Bit(c.red), DacTo8Bit(c.green), DacTo8Bit(c.blue)};
}

}  // namespace

NcursesReplay::NcursesReplay() {
    std::setlocale(LC_ALL, "C.UTF-8");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    out_ = fdopen(dup(pty_.slave()), "w");
    in_ = fdopen(dup(pty_.slave()), "r");
    screen_ = newterm(TermName, out_, in_);
    if (!screen_) {
        std::fprintf(stderr, "ncurses cannot start on %s\n", TermName);
        std::exit(2);
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    typeahead(-1);  // never cut a frame short for keys
    idlok(stdscr, TRUE);
    start_color();
    if (!can_change_color() || COLORS < 16 || COLOR_PAIRS < 129) {
        std::fprintf(stderr, "ncurses: %s cannot change its colours\n", TermName);
        std::exit(2);
    }
    // Pair 1 + fg + 16 * bg; the colours are the terminal's palette entries in ANSI order.
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg)
            init_pair(static_cast<short>(1 + fg + 16 * bg), AnsiIndex(static_cast<uint8_t>(fg)),
                      AnsiIndex(static_cast<uint8_t>(bg)));
    }
    doupdate();
    const std::string setup = pty_.Take();
    setupBytes_ = setup.size();
    term_.Feed(setup);
}

NcursesReplay::~NcursesReplay() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
}

std::string NcursesReplay::Present(const Pc& pc, bool blinkVisible, int64_t& cpuNs, int64_t& updateNs) {
    const int64_t start = ThreadCpuNs();
    const TextPage& page = VisiblePage(pc);
    for (int c = 0; c < 16; ++c) {
        const Rgb rgb = AttributeColour(pc, static_cast<uint8_t>(c));
        if (paletteKnown_ && rgb == palette_[c]) continue;
        init_color(AnsiIndex(static_cast<uint8_t>(c)), Permille(rgb.red), Permille(rgb.green),
                   Permille(rgb.blue));
        palette_[c] = rgb;
    }
    paletteKnown_ = true;
    cchar_t line[Columns];
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int i = (row * Columns + column) * 2;
            const uint8_t code = page[i], attribute = page[i + 1];
            const wchar_t text[2] = {static_cast<wchar_t>(ShownGlyph(pc, code, attribute, blinkVisible)), 0};
            setcchar(&line[column], text, A_NORMAL,
                     static_cast<short>(1 + (attribute & 15) + 16 * ((attribute >> 4) & 7)), nullptr);
        }
        mvwadd_wchnstr(stdscr, row, 0, line, Columns);
    }
    const CursorLines scan = CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    const bool visible = scan.visible && pc.cursor.column < Columns && pc.cursor.row < Rows;
    if (visible) {
        const int style = (scan.last - scan.first + 1) * 2 > CellHeight ? 1 : 3;
        if (style != cursorStyle_) {
            // The cursor shape is no curses call; putp here would bypass the screen's output.
            if (const char* ss = tigetstr("Ss"); ss && ss != reinterpret_cast<char*>(-1)) {
                const std::string bytes = tiparm(ss, style);
                [[maybe_unused]] const ssize_t n = write(pty_.slave(), bytes.data(), bytes.size());
            }
            cursorStyle_ = style;
        }
        wmove(stdscr, pc.cursor.row, pc.cursor.column);
    }
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (int(visible) != cursorVisible_) curs_set(visible ? 1 : 0);
    cursorVisible_ = visible;
    const int64_t update = ThreadCpuNs();
    wnoutrefresh(stdscr);
    doupdate();
    const int64_t end = ThreadCpuNs();
    cpuNs = end - start;
    updateNs = end - update;
    std::string bytes = pty_.Take();
    term_.Feed(bytes);
    return bytes;
}

std::string NcursesReplay::Mismatch(const Pc& pc, bool blinkVisible) const {
    const TextPage& page = VisiblePage(pc);
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int i = (row * Columns + column) * 2;
            const uint8_t code = page[i], attribute = page[i + 1];
            const char32_t ch = ShownGlyph(pc, code, attribute, blinkVisible);
            const auto fg = Shown8Bit(pc, attribute & 15), bg = Shown8Bit(pc, (attribute >> 4) & 7);
            const vasktest::ShownCell shown = term_.Cell(column, row);
            if (shown.bg == bg && (ch == U' ' ? shown.ch == U' ' : shown.ch == ch && shown.fg == fg))
                continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "cell %d,%d shows U+%04X %02x%02x%02x on %02x%02x%02x, wants U+%04X %02x%02x%02x "
                          "on %02x%02x%02x",
                          column + 1, row + 1, unsigned(shown.ch), shown.fg[0], shown.fg[1], shown.fg[2],
                          shown.bg[0], shown.bg[1], shown.bg[2], unsigned(ch), fg[0], fg[1], fg[2], bg[0],
                          bg[1], bg[2]);
            return text;
        }
    }
    const CursorLines scan = CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    const bool visible = scan.visible && pc.cursor.column < Columns && pc.cursor.row < Rows;
    if (term_.cursorVisible() != visible) return visible ? "cursor hidden" : "cursor shown";
    if (visible && (term_.cursorColumn() != pc.cursor.column || term_.cursorRow() != pc.cursor.row))
        return "cursor at " + std::to_string(term_.cursorColumn() + 1) + "," +
               std::to_string(term_.cursorRow() + 1);
    return {};
}

}  // namespace vaskbench
