// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A libvterm terminal for the tests: takes bytes, follows OSC 4/104 palette changes, and answers what
// one cell shows (character, RGB colours) and where the cursor is.
#include <vterm.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vasktest {

// fg and bg are RGB after libvterm has resolved indexed and default colours.
struct ShownCell {
    char32_t ch;  // ' ' for an erased cell
    std::array<uint8_t, 3> fg, bg;
};

class VtermScreen {
  public:
    // libvterm takes rows before columns.
    VtermScreen(int columns, int rows) : columns_(columns), rows_(rows) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        state_ = vterm_obtain_state(vt_);
        // With the alternate screen enabled, ESC [?1049h and l switch buffers as a real terminal
        // does.
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &VtermScreen::OnTermProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        // libvterm passes OSC sequences it does not handle to OnOsc, which follows the palette
        // ones.
        fallbacks_.osc = &VtermScreen::OnOsc;
        vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
        vterm_screen_reset(screen_, 1);
        // The palette is saved after the reset; OSC 104 puts back these entries, not ones set
        // later through SetPalette.
        for (int i = 0; i < 16; ++i) vterm_state_get_palette_color(state_, i, &initialPalette_[i]);
    }
    ~VtermScreen() { vterm_free(vt_); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Damage is flushed so Cell reads the screen as it is after these bytes.
    void Feed(std::string_view bytes) {
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }

    // The terminal's own foreground and background (a light terminal: dark on white).
    // Bold text in colours 0-7 shows colours 8-15, and blink a bright background (iCE colours), as on a
    // BBS client.
    void UseBbsColours() {
        // Bold with a foreground of 0-7 is then shown as 8-15 by libvterm; Cell does the same for
        // blinking backgrounds.
        vterm_state_set_bold_highbright(state_, 1);
        iceColours_ = true;
    }

    void SetDefaultColours(std::array<uint8_t, 3> fg, std::array<uint8_t, 3> bg) {
        VTermColor f, b;
        vterm_color_rgb(&f, fg[0], fg[1], fg[2]);
        vterm_color_rgb(&b, bg[0], bg[1], bg[2]);
        vterm_state_set_default_colors(state_, &f, &b);
    }
    // The colour this terminal shows for a colour number of the 256.
    std::array<uint8_t, 3> IndexedColour(uint8_t index) const {
        VTermColor c;
        vterm_color_indexed(&c, index);
        return Rgb(c);
    }
    std::array<std::array<uint8_t, 3>, 16> Palette() const {
        std::array<std::array<uint8_t, 3>, 16> colours{};
        for (int i = 0; i < 16; ++i) {
            VTermColor c;
            vterm_state_get_palette_color(state_, i, &c);
            colours[i] = {c.rgb.red, c.rgb.green, c.rgb.blue};
        }
        return colours;
    }
    void SetPalette(int index, uint8_t r, uint8_t g, uint8_t b) {
        VTermColor c;
        vterm_color_rgb(&c, r, g, b);
        vterm_state_set_palette_color(state_, index, &c);
    }

    // VTermPos takes the row first. With iCE colours a blinking cell's indexed background 0-7 is
    // shown as 8-15, so background 4 shows as 12.
    ShownCell Cell(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        if (iceColours_ && cell.attrs.blink && VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx < 8)
            cell.bg.indexed.idx += 8;
        return {cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), Rgb(cell.fg), Rgb(cell.bg)};
    }

    int cursorColumn() const {
        VTermPos p;
        vterm_state_get_cursorpos(state_, &p);
        return p.col;
    }
    int cursorRow() const {
        VTermPos p;
        vterm_state_get_cursorpos(state_, &p);
        return p.row;
    }
    // Follows the cursor properties the terminal reports through OnTermProp; visible until told
    // otherwise.
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
    // Counts accepted OSC 4 sets only; OSC 104 resets are not counted.
    int paletteSets() const { return paletteSets_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

  private:
    // Default and indexed colours resolve through this terminal's current palette, so palette
    // changes show in every cell that uses them.
    std::array<uint8_t, 3> Rgb(VTermColor c) const {
        vterm_state_convert_color_to_rgb(state_, &c);
        return {c.rgb.red, c.rgb.green, c.rgb.blue};
    }

    static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
        return 1;
    }

    // OSC 4;n;rgb:rr/gg/bb sets palette entries, OSC 104 puts them all back, OSC 104;n;m... those named.
    static int OnOsc(const char* command, size_t length, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        const std::string text(command, length);
        if (text.rfind("104", 0) == 0) {
            for (int i = 0; i < 16; ++i) {
                const std::string item = ";" + std::to_string(i);
                const size_t at = text.find(item + ";");
                const bool named =
                    at != std::string::npos ||
                    (text.size() >= item.size() && text.substr(text.size() - item.size()) == item);
                if (text == "104" || named)
                    vterm_state_set_palette_color(self->state_, i, &self->initialPalette_[i]);
            }
            return 1;
        }
        unsigned index, r, g, b;
        // Two hex digits per component; "4;9;rgb:cb/00/00" sets entry 9 to 203, 0, 0. Indexes of
        // 16 and above are not handled.
        if (std::sscanf(text.c_str(), "4;%u;rgb:%2x/%2x/%2x", &index, &r, &g, &b) == 4 && index < 16) {
            self->SetPalette(static_cast<int>(index), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                             static_cast<uint8_t>(b));
            ++self->paletteSets_;
            return 1;
        }
        return 0;
    }

    int columns_, rows_;
    bool iceColours_ = false;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    // libvterm keeps pointers to these tables and to this object, which is why copying is deleted;
    // zero-initialised, every handler not set here stays null.
    VTermScreenCallbacks callbacks_{};
    VTermParserCallbacks fallbacks_{};
    std::array<VTermColor, 16> initialPalette_{};
    bool cursorVisible_ = true;
    int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    int paletteSets_ = 0;
};

}  // namespace vasktest
