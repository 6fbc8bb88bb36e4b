// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal/cp437_bytes.h"
#include "platform/vga.h"

namespace platform::terminal {

namespace {

constexpr std::string_view Csi = "\x1b[";
// Frames up to this size go out without the synchronized-output wrapper.
constexpr size_t SmallFrameBytes = 512;

void AppendNumber(std::string& out, unsigned n) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) out += digits[--count];
}

void AppendHex2(std::string& out, uint8_t v) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += Hex[v >> 4];
    out += Hex[v & 15];
}

size_t NumberLength(unsigned n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

uint32_t PackRgb(Rgb c) {
    return (uint32_t{DacTo8Bit(c.red)} << 16) | (uint32_t{DacTo8Bit(c.green)} << 8) | DacTo8Bit(c.blue);
}

bool IsBlankCode(uint8_t code) {
    return code == 0x00 || code == 0x20 || code == 0xFF;
}

// The code page glyph a replaced code's stand-in names, or the full block when the page has none.
uint8_t Cp437StandIn(std::string_view standIn) {
    for (size_t code = 0x20; code < Cp437ToUtf8.size(); ++code) {
        if (Cp437ToUtf8[code] == standIn) return static_cast<uint8_t>(code);
    }
    for (size_t code = 1; code < 0x20; ++code) {
        if (Cp437ToUtf8[code] == standIn) return Cp437PrintableByte(static_cast<uint8_t>(code));
    }
    return 0xDB;
}

bool CellsEqual(const TermCell& a, const TermCell& b) {
    return a.glyph == b.glyph && a.bg == b.bg && (a.glyph == 0x20 || a.fg == b.fg);
}

}  // namespace

void TerminalWriter::SetTerminalSize(int columns, int rows) {
    termColumns_ = columns;
    termRows_ = rows;
    originColumn_ = columns > Columns ? (columns - Columns) / 2 : 0;
    originRow_ = rows > Rows ? (rows - Rows) / 2 : 0;
    redrawAll_ = true;
}

void TerminalWriter::ComputeColourKeys(const Pc& pc) {
    for (uint8_t c = 0; c < 16; ++c) {
        const Rgb colour = AttributeColour(pc, c);
        paletteTarget_[c] = colour;
        switch (options_.colours) {
            case ColourMode::Palette:
                colourKey_[c] = AnsiIndex(c);
                break;
            case ColourMode::Sixteen:
                colourKey_[c] = AnsiIndex(SixteenColour(pc, c));
                break;
            case ColourMode::TrueColour:
                colourKey_[c] = PackRgb(colour);
                break;
            case ColourMode::Indexed256:
                // The search over 240 colours only when the colour changed.
                if (!nearestKnown_[c] || nearestOf_[c] != colour) colourKey_[c] = Nearest256Colour(colour);
                nearestOf_[c] = colour;
                nearestKnown_.set(c);
                break;
        }
    }
}

void TerminalWriter::SetBanner(std::string text) {
    if (text == banner_) return;
    banner_ = std::move(text);
    haveLast_ = false;
}

int TerminalWriter::TerminalRowOf(int pageRow) const {
    if (ShownRows() == Rows || pageRow < ShortRows - 1) return pageRow;
    if (pageRow == ShortRows - 1) return lastRowShown_ ? -1 : pageRow;
    return lastRowShown_ ? ShortRows - 1 : -1;
}

void TerminalWriter::SetExactCells(bool on) {
    if (exactCells_ == on) return;
    exactCells_ = on;
    haveLast_ = false;
}

void TerminalWriter::SetCp437StandIns(bool on) {
    if (options_.cp437StandIns == on) return;
    options_.cp437StandIns = on;
    haveLast_ = false;
}

// A stand-in of several characters names a key cap ("F10"): it is written over the blanks before its
// cell, so that it reads as the key; without room, its first character stands alone.
void TerminalWriter::LabelKeyCaps(const Pc& pc, std::array<TermCell, Columns * Rows>& cells, int rows) {
    for (int i = 0; i < rows * Columns; ++i) {
        TermCell& cell = cells[i];
        if (cell.glyph < StandInGlyph || cell.glyph == NoGlyph) continue;
        const std::string_view label = pc.glyphStandIn[cell.glyph - StandInGlyph];
        if (label.size() < 2 || static_cast<uint8_t>(label[0]) >= 0x80) continue;
        const int column = i % Columns;
        const int before = static_cast<int>(label.size()) - 1;
        bool room = column >= before;
        for (int c = 1; c <= before && room; ++c) {
            const TermCell& left = cells[i - c];
            room = left.glyph == 0x20 && left.bg == cell.bg;
        }
        if (!room) {
            cell.glyph = static_cast<uint8_t>(label[0]);
            continue;
        }
        for (int c = 0; c <= before; ++c)
            cells[i - before + c] = {static_cast<uint8_t>(label[static_cast<size_t>(c)]), cell.fg, cell.bg};
    }
}

TermCell TerminalWriter::Desired(const Pc& pc, int index, bool blinkVisible) {
    const int row = index / Columns;
    if (!banner_.empty() && row == ShownRows() - 1) {
        const int column = index % Columns;
        const int left = (Columns - static_cast<int>(std::min<size_t>(banner_.size(), Columns))) / 2;
        const int at = column - left;
        const uint8_t code = at >= 0 && at < static_cast<int>(banner_.size())
                                 ? static_cast<uint8_t>(banner_[static_cast<size_t>(at)])
                                 : 0x20;
        return {code, colourKey_[15], colourKey_[4]};
    }
    if (row == ShortRows - 1 && lastRowShown_ && ShownRows() < Rows) index += Columns;
    TermCell cell = PageCell(pc, index, blinkVisible);
    // In the palette mode a colour key is an entry the palette may still change: only there does a
    // hidden glyph have to be on the screen already.
    if (!exactCells_ && options_.colours != ColourMode::Palette && cell.fg == cell.bg) cell.glyph = 0x20;
    return cell;
}

TermCell TerminalWriter::PageCell(const Pc& pc, int index, bool blinkVisible) {
    const TextPage& page = VisiblePage(pc);
    const uint8_t code = page[index * 2];
    const uint8_t attribute = page[index * 2 + 1];
    TermCell cell{code, colourKey_[attribute & 15], colourKey_[(attribute >> 4) & 7]};
    const bool standIn = pc.loadedGlyphs[code] && pc.glyphStandIn[code];
    if (standIn &&
        (options_.charset == Charset::Utf8 || (options_.cp437StandIns && pc.glyphStandIn[code][1] != 0 &&
                                               static_cast<uint8_t>(pc.glyphStandIn[code][0]) < 0x80))) {
        cell.glyph = static_cast<uint16_t>(StandInGlyph + code);
    } else if (standIn && options_.cp437StandIns) {
        // Looked up once for each stand-in the program gives, not at every frame.
        if (standInLooked_[code] != pc.glyphStandIn[code]) {
            standInLooked_[code] = pc.glyphStandIn[code];
            cp437StandIn_[code] = Cp437StandIn(pc.glyphStandIn[code]);
        }
        cell.glyph = cp437StandIn_[code];
    } else if (IsBlankCode(code)) {
        cell.glyph = 0x20;
    }
    if ((attribute & 0x80) && cell.glyph != 0x20 && cell.fg != cell.bg) {
        blinking_ = true;
        if (!blinkVisible) cell.glyph = 0x20;
    }
    return cell;
}

void TerminalWriter::MoveAbsolute(int column, int row, std::string& out) {
    out += Csi;
    const int termRow = originRow_ + row + 1, termColumn = originColumn_ + column + 1;
    if (termRow != 1 || termColumn != 1) AppendNumber(out, static_cast<unsigned>(termRow));
    if (termColumn != 1) {
        out += ';';
        AppendNumber(out, static_cast<unsigned>(termColumn));
    }
    out += 'H';
    cursorColumn_ = column;
    cursorRow_ = row;
}

bool TerminalWriter::PenFits(const TermCell& cell) const {
    return cell.bg == penBg_ && (cell.glyph == 0x20 || cell.fg == penFg_);
}

// Cursor movement only across gaps; a short gap of cells already in the pen's colours is cheaper
// written again than skipped.
void TerminalWriter::MoveTo(int column, int row, const Pc& pc, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
        const int gap = column - cursorColumn_;
        const size_t skipBytes = gap == 1 ? 3 : 3 + NumberLength(static_cast<unsigned>(gap));
        size_t rewriteBytes = 0;
        bool rewrite = true;
        for (int c = cursorColumn_; c < column && rewrite; ++c) {
            const TermCell& cell = shown_[row * Columns + c];
            rewrite = PenFits(cell) && cell.glyph != NoGlyph;
            rewriteBytes += GlyphBytes(pc, cell.glyph);
        }
        if (rewrite && rewriteBytes <= skipBytes) {
            for (int c = cursorColumn_; c < column; ++c)
                AppendGlyph(pc, shown_[row * Columns + c].glyph, out);
        } else {
            out += Csi;
            if (gap != 1) AppendNumber(out, static_cast<unsigned>(gap));
            out += 'C';
        }
        cursorColumn_ = column;
        return;
    }
    MoveAbsolute(column, row, out);
}

void TerminalWriter::AppendColour(uint32_t key, bool foreground, std::string& out, uint32_t was) const {
    if (key == DefaultColour) {
        out += foreground ? "39" : "49";
        return;
    }
    if (options_.colours == ColourMode::Indexed256) {
        out += foreground ? "38;5;" : "48;5;";
        AppendNumber(out, key);
        return;
    }
    if (options_.colours == ColourMode::TrueColour) {
        out += foreground ? "38;2;" : "48;2;";
        AppendNumber(out, (key >> 16) & 0xFF);
        out += ';';
        AppendNumber(out, (key >> 8) & 0xFF);
        out += ';';
        AppendNumber(out, key & 0xFF);
        return;
    }
    if (options_.bbsColours) {
        // Intensity (bold, blink) and colour are attributes of their own: only those that changed go,
        // which on a picture of many colours is a good part of its bytes. Some clients made the colour
        // bright at the bold and keep it so after bold ends: a colour losing intensity is sent again.
        const bool known = was < 16;
        const bool intensity = !known || (key >= 8) != (was >= 8);
        const bool colour = !known || (key & 7) != (was & 7) || (was >= 8 && key < 8);
        if (intensity) out += foreground ? (key >= 8 ? "1" : "22") : (key >= 8 ? "5" : "25");
        if (intensity && colour) out += ';';
        if (colour) AppendNumber(out, (foreground ? 30u : 40u) + (key & 7));
        return;
    }
    const unsigned base = (foreground ? 30u : 40u) + (key >= 8 ? 60u : 0u);
    AppendNumber(out, base + (key & 7));
}

void TerminalWriter::SetPen(const TermCell& cell, std::string& out) {
    const bool fg = cell.glyph != 0x20 && cell.fg != penFg_;
    const bool bg = cell.bg != penBg_;
    if (!fg && !bg) return;
    out += Csi;
    if (fg) AppendColour(cell.fg, true, out, penFg_);
    if (fg && bg) out += ';';
    if (bg) AppendColour(cell.bg, false, out, penBg_);
    out += 'm';
    if (fg) penFg_ = cell.fg;
    penBg_ = cell.bg;
}

void TerminalWriter::AppendGlyph(const Pc& pc, uint16_t glyph, std::string& out) const {
    if (glyph >= StandInGlyph) {
        out += pc.glyphStandIn[glyph - StandInGlyph];
    } else if (options_.charset == Charset::Cp437) {
        out += static_cast<char>(Cp437PrintableByte(static_cast<uint8_t>(glyph)));
    } else {
        out += Cp437ToUtf8[glyph];
    }
}

size_t TerminalWriter::GlyphBytes(const Pc& pc, uint16_t glyph) const {
    if (glyph == NoGlyph) return 0;
    if (glyph >= StandInGlyph) return std::strlen(pc.glyphStandIn[glyph - StandInGlyph]);
    return options_.charset == Charset::Cp437 ? 1 : Cp437ToUtf8[glyph].size();
}

void TerminalWriter::WriteCell(const Pc& pc, int index, std::string& out) {
    const int row = index / Columns, column = index % Columns;
    const TermCell& cell = desired_[index];
    MoveTo(column, row, pc, out);
    SetPen(cell, out);
    AppendGlyph(pc, cell.glyph, out);
    shown_[index] = {cell.glyph, penFg_, penBg_};
    // Writing the terminal's last column leaves its cursor in the pending-wrap state: position unknown.
    if (originColumn_ + column + 1 >= termColumns_) {
        cursorColumn_ = cursorRow_ = -1;
    } else {
        cursorColumn_ = column + 1;
    }
}

// A row that ends in blanks of one background is erased to its end instead of written blank by blank,
// where the terminal erases in the current background; not where that would colour a larger
// terminal's black margin.
bool TerminalWriter::EraseRowEnd(const Pc& pc, int index, std::string& out) {
    constexpr int FewestBlanks = 4;  // fewer go cheaper as they are
    if (!options_.clearsInBackground) return false;
    const int row = index / Columns, end = (row + 1) * Columns;
    const uint32_t bg = desired_[index].bg;
    if (bg != colourKey_[0] && termColumns_ > originColumn_ + Columns) return false;
    int differing = 0;
    for (int i = index; i < end; ++i) {
        if (desired_[i].glyph != 0x20 || desired_[i].bg != bg) return false;
        if (!CellsEqual(desired_[i], shown_[i])) ++differing;
    }
    if (differing < FewestBlanks) return false;
    MoveTo(index % Columns, row, pc, out);
    SetPen(desired_[index], out);
    out += "\x1b[K";
    for (int i = index; i < end; ++i) shown_[i] = {0x20, penFg_, bg};
    return true;
}

// Only the entries the page shows: a fade changes all sixteen, a picture uses a few of them. An entry
// left behind is sent once a cell takes it up.
void TerminalWriter::UpdatePalette(std::string& out) {
    if (options_.colours != ColourMode::Palette) return;
    std::bitset<16> shown;
    shown.set(colourKey_[0]);  // the margins and what a clear or a scroll leaves
    for (int i = 0; i < ShownRows() * Columns; ++i) {
        shown.set(desired_[i].bg & 15);
        if (desired_[i].glyph != 0x20) shown.set(desired_[i].fg & 15);
    }
    for (uint8_t c = 0; c < 16; ++c) {
        if (!shown[colourKey_[c]]) continue;
        if (paletteKnown_[c] && paletteShown_[c] == paletteTarget_[c]) continue;
        out += "\x1b]4;";
        AppendNumber(out, AnsiIndex(c));
        out += ";rgb:";
        AppendHex2(out, DacTo8Bit(paletteTarget_[c].red));
        out += '/';
        AppendHex2(out, DacTo8Bit(paletteTarget_[c].green));
        out += '/';
        AppendHex2(out, DacTo8Bit(paletteTarget_[c].blue));
        out += options_.bbsColours ? "\x1b\\" : "\a";
        paletteShown_[c] = paletteTarget_[c];
        paletteKnown_.set(c);
    }
}

// The VGA cursor on the scan lines it covers: one over more than half of the cell is a block
// (DECSCUSR 1), otherwise an underline (3).
void TerminalWriter::UpdateCursor(const Pc& pc, std::string& out) {
    const CursorState& c = pc.cursor;
    const CursorLines lines = CursorScanLines(c.startLine, c.endLine);
    const int row = c.row < Rows ? TerminalRowOf(c.row) : -1;
    const bool visible = lines.visible && c.column < Columns && row >= 0;
    if (!visible) {
        if (cursorVisibleShown_ != 0) out += "\x1b[?25l";
        cursorVisibleShown_ = 0;
        return;
    }
    const int style = (lines.last - lines.first + 1) * 2 > CellHeight ? 1 : 3;
    if (style != cursorStyleShown_) {
        out += Csi;
        AppendNumber(out, static_cast<unsigned>(style));
        out += " q";
        cursorStyleShown_ = style;
    }
    if (c.column != cursorColumn_ || row != cursorRow_) MoveAbsolute(c.column, row, out);
    if (cursorVisibleShown_ != 1) out += "\x1b[?25h";
    cursorVisibleShown_ = 1;
}

bool TerminalWriter::RowsEqual(const std::array<TermCell, Columns * Rows>& a, int rowA, int rowB) const {
    for (int c = 0; c < Columns; ++c) {
        if (!CellsEqual(a[rowA * Columns + c], shown_[rowB * Columns + c])) return false;
    }
    return true;
}

// A picture sliding by one row a frame is one scroll of a region of lines and one new row, not a
// rewrite of every row it covers. Finds the run of rows that a scroll by one up or down would bring
// into place, best saving first, and scrolls it when it saves at least two rows.
void TerminalWriter::ScrollShown(std::string& out) {
    const int rows = ShownRows();
    std::array<bool, Rows> same{};
    for (int row = 0; row < rows; ++row) same[row] = RowsEqual(desired_, row, row);
    int bestGain = 1, bestTop = 0, bestBottom = 0, bestShift = 0;
    for (const int shift : {1, -1}) {
        int gain = 0, top = 0;
        for (int row = 0; row < rows; ++row) {
            const int from = row + shift;
            int score = -1;  // a row that would have to be written again
            if (from >= 0 && from < rows) {
                const bool shifted = RowsEqual(desired_, row, from);
                score = shifted ? (same[row] ? 0 : 1) : (same[row] ? -1 : 0);
            }
            if (gain <= 0) {
                gain = 0;
                top = row;
            }
            gain += score;
            if (gain > bestGain) {
                bestGain = gain;
                bestTop = top;
                bestBottom = row;
                bestShift = shift;
            }
        }
    }
    if (bestShift == 0) return;
    // The region covers the rows that move and the one that comes in.
    const int top = bestShift > 0 ? bestTop : bestTop - 1;
    const int bottom = bestShift > 0 ? bestBottom + 1 : bestBottom;
    const unsigned termTop = static_cast<unsigned>(originRow_ + top + 1);
    const unsigned termBottom = static_cast<unsigned>(originRow_ + bottom + 1);
    // The new line comes in blank in the page's black, like the margins.
    out += "\x1b[0;";
    AppendColour(colourKey_[0], false, out);
    out += "m\x1b[";
    AppendNumber(out, termTop);
    out += ';';
    AppendNumber(out, termBottom);
    out += "r\x1b[";
    AppendNumber(out, bestShift > 0 ? termBottom : termTop);
    out += bestShift > 0 ? "H\n" : "H\x1bM";
    out += "\x1b[r";
    penFg_ = UnknownColour;
    penBg_ = colourKey_[0];
    cursorColumn_ = cursorRow_ = -1;

    if (bestShift > 0) {
        for (int row = top; row < bottom; ++row)
            std::copy_n(&shown_[(row + 1) * Columns], Columns, &shown_[row * Columns]);
    } else {
        for (int row = bottom; row > top; --row)
            std::copy_n(&shown_[(row - 1) * Columns], Columns, &shown_[row * Columns]);
    }
    // The terminal erases the new line in the current background (as it clears the screen for
    // ResetShown): only its non-blank cells need writing.
    const int fresh = bestShift > 0 ? bottom : top;
    for (int c = 0; c < Columns; ++c) shown_[fresh * Columns + c] = {0x20, UnknownColour, colourKey_[0]};
}

// Clears in the page's black, so that the margins of a larger terminal are black as a monitor's.
void TerminalWriter::ResetShown(std::string& out) {
    out += "\x1b[0;";
    AppendColour(colourKey_[0], false, out);
    out += "m\x1b[?25l\x1b[2J";
    const TermCell cleared = options_.clearsInBackground ? TermCell{0x20, UnknownColour, colourKey_[0]}
                                                         : TermCell{NoGlyph, UnknownColour, UnknownColour};
    for (TermCell& cell : shown_) cell = cleared;
    penFg_ = UnknownColour;
    penBg_ = colourKey_[0];
    cursorColumn_ = cursorRow_ = -1;
    cursorVisibleShown_ = 0;
    cursorStyleShown_ = -1;
    paletteKnown_.reset();
    redrawAll_ = false;
}

// Nothing the terminal shows can differ from the last frame: the program waits and nothing moved.
bool TerminalWriter::SameAsLastFrame(const Pc& pc, bool blinkVisible) const {
    const CursorState& c = pc.cursor;
    return haveLast_ && !redrawAll_ && !pending_ && (!blinking_ || blinkVisible == lastBlink_) &&
           c.startLine == lastCursor_.startLine && c.endLine == lastCursor_.endLine &&
           c.column == lastCursor_.column && c.row == lastCursor_.row && pc.loadedGlyphs == lastLoaded_ &&
           pc.dac == lastDac_ && VisiblePage(pc) == lastPage_;
}

void TerminalWriter::RenderFrame(const Pc& pc, bool blinkVisible, std::string& out) {
    if (SameAsLastFrame(pc, blinkVisible)) return;
    haveLast_ = true;
    lastBlink_ = blinkVisible;
    lastCursor_ = pc.cursor;
    lastLoaded_ = pc.loadedGlyphs;
    lastDac_ = pc.dac;
    lastPage_ = VisiblePage(pc);
    const size_t start = out.size();
    if (options_.synchronizedOutput) out += "\x1b[?2026h";
    const size_t body = out.size();
    ComputeColourKeys(pc);
    if (redrawAll_) ResetShown(out);

    blinking_ = false;
    if (ShownRows() < Rows) {
        const TextPage& page = VisiblePage(pc);
        lastRowShown_ = false;
        for (int i = ShortRows * Columns; i < Rows * Columns && !lastRowShown_; ++i)
            lastRowShown_ = !IsBlankCode(page[i * 2]) || (page[i * 2 + 1] & 0x70) != 0;
    }
    const int cells = ShownRows() * Columns;
    for (int i = 0; i < cells; ++i) desired_[i] = Desired(pc, i, blinkVisible);
    LabelKeyCaps(pc, desired_, ShownRows());
    UpdatePalette(out);
    if (options_.scrollRegions) ScrollShown(out);
    // A frame over its budget stops between cells; the next one goes on from the page as it is then.
    pending_ = false;
    for (int i = 0; i < cells && !pending_; ++i) {
        if (CellsEqual(desired_[i], shown_[i])) continue;
        pending_ = frameBudget_ > 0 && out.size() - body >= frameBudget_;
        if (pending_) break;
        if (EraseRowEnd(pc, i, out)) {
            i = (i / Columns + 1) * Columns - 1;
        } else {
            WriteCell(pc, i, out);
        }
    }
    if (!pending_) UpdateCursor(pc, out);

    if (out.size() == body) {
        out.resize(start);
    } else if (options_.synchronizedOutput && out.size() - body <= SmallFrameBytes) {
        // A short frame reaches the terminal in one read: the wrapper would only cost bytes.
        out.erase(start, body - start);
    } else if (options_.synchronizedOutput) {
        out += "\x1b[?2026l";
    }
}

int TerminalWriter::LastUsedRow() const {
    for (int row = ShownRows() - 1; row >= 0; --row) {
        for (int c = 0; c < Columns; ++c) {
            const TermCell& cell = shown_[row * Columns + c];
            if ((cell.glyph != 0x20 && cell.glyph != NoGlyph) ||
                (cell.bg != colourKey_[0] && cell.bg != UnknownColour))
                return row;
        }
    }
    return -1;
}

void TerminalWriter::RenderNotice(std::string& out) {
    static constexpr std::string_view Lines[] = {"The terminal is too small.",
                                                 "Please make it at least 80 x 24."};
    out += "\x1b[0m\x1b[?25l\x1b[2J";
    const int top = termRows_ > 2 ? (termRows_ - 2) / 2 : 0;
    for (int i = 0; i < 2 && top + i < termRows_; ++i) {
        std::string_view line = Lines[i];
        if (static_cast<int>(line.size()) > termColumns_)
            line = line.substr(0, static_cast<size_t>(termColumns_));
        const int left = (termColumns_ - static_cast<int>(line.size())) / 2;
        out += Csi;
        AppendNumber(out, static_cast<unsigned>(top + i + 1));
        out += ';';
        AppendNumber(out, static_cast<unsigned>(left + 1));
        out += 'H';
        out += line;
    }
    redrawAll_ = true;
}

void TerminalWriter::RenderFinalPage(const Pc& pc, std::string& out) {
    ComputeColourKeys(pc);
    const uint32_t black = colourKey_[0];
    const auto isEmpty = [&](const TermCell& cell) { return cell.glyph == 0x20 && cell.bg == black; };
    std::array<TermCell, Columns * Rows> cells{};
    for (int i = 0; i < Columns * Rows; ++i) cells[i] = PageCell(pc, i, true);
    LabelKeyCaps(pc, cells, Rows);
    int lastRow = Rows - 1;
    while (lastRow >= 0) {
        bool empty = true;
        for (int c = 0; c < Columns && empty; ++c) empty = isEmpty(cells[lastRow * Columns + c]);
        if (!empty) break;
        --lastRow;
    }
    // The shell's prompt follows where the program left the cursor, as the DOS prompt would.
    lastRow = std::max(lastRow, std::min<int>(pc.cursor.row, Rows) - 1);
    // Black stays the terminal's own background, and grey or white text on it its own foreground: the
    // page reads as text on a light terminal as on a dark one.
    const TextPage& page = VisiblePage(pc);
    for (int i = 0; i < Columns * Rows; ++i) {
        TermCell& cell = cells[i];
        if (cell.bg != black) continue;
        const uint8_t foreground = page[i * 2 + 1] & 15;
        if (cell.fg == black) cell.glyph = 0x20;
        if (foreground == 7 || foreground == 15) cell.fg = DefaultColour;
        cell.bg = DefaultColour;
    }
    out += "\x1b[0m";
    // A terminal that did not say where its cursor was may hold the launcher's "Please wait. . .".
    if (options_.startColumn != 1) out += "\r\n";
    for (int row = 0; row <= lastRow; ++row) {
        int end = Columns;
        while (end > 0 && cells[row * Columns + end - 1].glyph == 0x20 &&
               cells[row * Columns + end - 1].bg == DefaultColour)
            --end;
        penFg_ = penBg_ = UnknownColour;
        bool blink = false;
        for (int c = 0; c < end; ++c) {
            // No writer is left to blink it: the terminal's own blink takes over.
            const bool cellBlinks = (page[(row * Columns + c) * 2 + 1] & 0x80) != 0;
            if (cellBlinks != blink) out += cellBlinks ? "\x1b[5m" : "\x1b[25m";
            blink = cellBlinks;
            SetPen(cells[row * Columns + c], out);
            AppendGlyph(pc, cells[row * Columns + c].glyph, out);
        }
        out += "\x1b[0m\r\n";
    }
    redrawAll_ = true;
}

// The main screen comes back first: a terminal that does not end a palette sequence swallows what
// follows it, which must not be the way back. The entries the terminal reported go back as they were
// (OSC 104 alone is not kept by every terminal), OSC 104 for the rest, each ended by ST.
std::string RestoreSequence(const WriterOptions& options, bool insideFrame) {
    std::string out;
    if (insideFrame && options.synchronizedOutput) out += "\x1b[?2026l";
    out += "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";
    if (options.colours == ColourMode::Palette) {
        std::string unknown;
        for (uint8_t n = 0; n < 16; ++n) {
            const std::string& colour = options.savedPalette[n];
            if (colour.empty()) {
                unknown += ';';
                AppendNumber(unknown, n);
                continue;
            }
            out += "\x1b]4;";
            AppendNumber(out, n);
            out += ';';
            out += colour;
            out += "\x1b\\";
        }
        if (!unknown.empty()) out += "\x1b]104" + unknown + "\x1b\\";
    }
    return out;
}

std::string TakeOverSequence() {
    return "\x1b[?1049h";
}

}  // namespace platform::terminal
