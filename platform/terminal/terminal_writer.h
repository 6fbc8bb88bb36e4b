// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal writer: brings a terminal from what it shows to what the VGA would show of the
// emulated PC (page, colours, blink, cursor), writing into a caller-owned byte buffer only what changed.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/pc.h"
#include "platform/terminal/colours.h"

namespace platform::terminal {

struct WriterOptions {
    ColourMode colours = ColourMode::TrueColour;
    Charset charset = Charset::Utf8;
    bool synchronizedOutput = false;  // wrap each frame in mode ?2026
    // Where the cursor stood on the main screen at start (1-based column, 0 unknown): unless it was
    // column 1, the last page is printed on a line of its own.
    int startColumn = 0;
    // The terminal's own palette entries as it reported them (empty: not answered), put back at the end.
    std::array<std::string, 16> savedPalette{};
    // BBS clients: a bright foreground as bold (SGR 1/22), a bright background as blink (5/25) with
    // iCE colours on, palette entries ended by ST.
    bool bbsColours = false;
    // Code page output to a client that cannot load the program's glyphs: each replaced code is sent
    // as the code page's own glyph nearest to it instead of the glyph the code has there.
    bool cp437StandIns = false;
    // A picture sliding by a row is scrolled in a region of lines; off: its rows are written again
    // (SyncTERM 1.8 leaves parts of a partly scrolled screen behind).
    bool scrollRegions = true;
    // The terminal clears the screen in the current background (BBS clients do): a cleared page needs
    // no blanks written, which on a slow link is a whole page's worth of bytes before anything shows.
    bool clearsInBackground = false;
};

// What the terminal shows in one cell. A blank (glyph 0x20) shows no foreground, so its fg is ignored.
struct TermCell {
    uint16_t glyph;   // code page 437 code, or StandInGlyph + code for a loaded glyph's stand-in
    uint32_t fg, bg;  // colour keys of the writer's mode
};

inline constexpr uint16_t StandInGlyph = 0x100;
inline constexpr uint16_t NoGlyph = 0xFFFF;
inline constexpr uint32_t UnknownColour = 0xFFFFFFFF;
inline constexpr uint32_t DefaultColour = 0xFFFFFFFE;  // the terminal's own foreground or background

class TerminalWriter {
  public:
    explicit TerminalWriter(WriterOptions options) : options_(std::move(options)) {}

    const WriterOptions& options() const { return options_; }
    // The terminal's size; the page is centred in it. The next frame redraws everything. A terminal of
    // 24 rows shows rows 1-24, and the last row in place of the 24th whenever it holds something (the
    // program's pages leave row 24 empty and use row 25 only for a prompt).
    void SetTerminalSize(int columns, int rows);
    bool PageFits() const { return termColumns_ >= Columns && termRows_ >= ShortRows; }
    // Rows of the page the terminal shows.
    int ShownRows() const { return termRows_ >= Rows ? Rows : ShortRows; }
    // The terminal row (from 0, before centring) that shows the page's row, or -1 when it is hidden.
    int TerminalRowOf(int pageRow) const;
    void SetCp437StandIns(bool on);
    int originColumn() const { return originColumn_; }
    int originRow() const { return originRow_; }
    // Forget what the terminal shows (after a resume): the next frame redraws everything.
    void Invalidate() { redrawAll_ = true; }

    // Appends the bytes of one frame; appends nothing when the terminal already shows the machine.
    void RenderFrame(const Pc& pc, bool blinkVisible, std::string& out);
    // A centred notice that the terminal is too small; the next frame redraws everything.
    void RenderNotice(std::string& out);
    // The page as plain lines at the cursor, for the main screen after the program ended.
    void RenderFinalPage(const Pc& pc, std::string& out);
    // A line over the page's bottom row (a remote session's warning) until it is set empty.
    void SetBanner(std::string text);
    // Whether the last frame had characters that blink (the caller then presents at blink changes).
    bool HasBlinkingCells() const { return blinking_; }
    // At most about this many bytes of cells a frame (0: no limit), for a link that carries only so
    // much before the page has moved on; the rest is left to the next frame.
    void SetFrameBudget(size_t bytes) { frameBudget_ = bytes; }
    // The last frame stopped at its budget: the terminal does not show the machine yet.
    bool FramePending() const { return pending_; }
    // Off: a cell whose colours hide its glyph (the same foreground and background) goes as a blank,
    // which looks the same, so that a picture fading in from black costs nothing until it shows. On
    // (a page the program waits on): every cell as the page holds it.
    void SetExactCells(bool on);

    // The last row (from 0, as shown) the terminal shows anything on but the page's black; -1: none.
    int LastUsedRow() const;

    // What the terminal shows, for tests.
    const TermCell& ShownCell(int column, int row) const { return shown_[row * Columns + column]; }

    static constexpr int ShortRows = Rows - 1;

  private:
    void ComputeColourKeys(const Pc& pc);
    void LabelKeyCaps(const Pc& pc, std::array<TermCell, Columns * Rows>& cells, int rows);
    // The cell the terminal should show at index (its rows as shown), and the page's own cell.
    TermCell Desired(const Pc& pc, int index, bool blinkVisible);
    TermCell PageCell(const Pc& pc, int index, bool blinkVisible);
    void MoveTo(int column, int row, const Pc& pc, std::string& out);
    void MoveAbsolute(int column, int row, std::string& out);
    bool PenFits(const TermCell& cell) const;
    void SetPen(const TermCell& cell, std::string& out);
    // was: the pen's colour before (UnknownColour: none known), so that BBS colours send only what changed.
    void AppendColour(uint32_t key, bool foreground, std::string& out, uint32_t was = UnknownColour) const;
    void AppendGlyph(const Pc& pc, uint16_t glyph, std::string& out) const;
    size_t GlyphBytes(const Pc& pc, uint16_t glyph) const;
    void WriteCell(const Pc& pc, int index, std::string& out);
    bool EraseRowEnd(const Pc& pc, int index, std::string& out);
    void UpdatePalette(std::string& out);
    void UpdateCursor(const Pc& pc, std::string& out);
    void ResetShown(std::string& out);
    bool RowsEqual(const std::array<TermCell, Columns * Rows>& a, int rowA, int rowB) const;
    void ScrollShown(std::string& out);
    bool SameAsLastFrame(const Pc& pc, bool blinkVisible) const;

    WriterOptions options_;
    std::string banner_;
    std::array<const char*, 256> standInLooked_{};  // the stand-in cp437StandIn_ was found for
    std::array<uint8_t, 256> cp437StandIn_{};
    int termColumns_ = Columns, termRows_ = Rows;
    int originColumn_ = 0, originRow_ = 0;
    bool redrawAll_ = true;
    bool blinking_ = false;
    size_t frameBudget_ = 0;
    bool pending_ = false;
    bool exactCells_ = true;
    bool lastRowShown_ = false;  // a 24-row terminal shows the page's last row instead of its 24th

    std::array<TermCell, Columns * Rows> shown_{};
    std::array<TermCell, Columns * Rows> desired_{};
    std::array<uint32_t, 16> colourKey_{};
    std::array<Rgb, 16> paletteTarget_{}, paletteShown_{};
    std::bitset<16> paletteKnown_;
    std::array<Rgb, 16> nearestOf_{};  // the colours colourKey_ holds the nearest 256-colour of
    std::bitset<16> nearestKnown_;

    uint32_t penFg_ = UnknownColour, penBg_ = UnknownColour;
    int cursorColumn_ = -1, cursorRow_ = -1;  // where the terminal's cursor is, in page cells; -1 unknown
    int cursorVisibleShown_ = -1;             // -1 unknown
    int cursorStyleShown_ = -1;

    // The machine as last rendered, to skip the work when the program only waits.
    bool haveLast_ = false, lastBlink_ = true;
    CursorState lastCursor_{};
    std::bitset<256> lastLoaded_;
    std::array<uint8_t, 768> lastDac_{};
    TextPage lastPage_{};
};

// Bytes that give the terminal back its own state (colours, cursor, main screen, then the palette, in
// a form every terminal ends); fixed for a set of options, so that a signal handler can write them as
// they are. insideFrame: a frame may have been cut short, so synchronized output is ended too.
std::string RestoreSequence(const WriterOptions& options, bool insideFrame = false);
// Bytes that take over the terminal (alternate screen); the first frame then draws everything.
std::string TakeOverSequence();

}  // namespace platform::terminal
