// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal writer against libvterm: whatever the writer sends must make the terminal show the
// emulated page cell for cell (character and colour), in every colour mode, with as few bytes as
// the mode allows.
#include "platform/terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include "appgen/interview/interview.h"
#include "appgen/shell/program.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/machine_fixture.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using namespace platform::terminal;
using platform::Pc;
using vasktest::ShownCell;
using vasktest::VtermScreen;

std::array<uint8_t, 3> Expand(Rgb c) {
    return {platform::DacTo8Bit(c.red), platform::DacTo8Bit(c.green), platform::DacTo8Bit(c.blue)};
}

Rgb StandardColour(uint8_t colour) {
    const auto dac = platform::StandardDac();
    const int i = platform::AttributeToDacIndex(colour) * 3;
    return {dac[i], dac[i + 1], dac[i + 2]};
}

// The colour a mode makes the terminal show for an attribute colour. libvterm has its own cube for the
// 256 colours: the colour number is what counts.
std::array<uint8_t, 3> ShownColour(const VtermScreen& term, const Pc& pc, ColourMode mode, uint8_t colour) {
    const Rgb rgb = AttributeColour(pc, colour);
    if (mode == ColourMode::Indexed256) return term.IndexedColour(Nearest256Colour(rgb));
    return Expand(mode == ColourMode::Sixteen ? StandardColour(SixteenColour(pc, colour)) : rgb);
}

// In 16-colour mode the terminal's own palette counts; the test terminal gets the VGA's.
void UseVgaPalette(VtermScreen& term) {
    for (uint8_t c = 0; c < 16; ++c) {
        const auto rgb = Expand(StandardColour(c));
        term.SetPalette(AnsiIndex(c), rgb[0], rgb[1], rgb[2]);
    }
}

// Compares every cell and the cursor of the terminal with what the VGA shows of pc.
// exact: also a glyph its colours hide is there (else a blank may stand for it).
::testing::AssertionResult ShowsPage(const VtermScreen& term, const TerminalWriter& writer, const Pc& pc,
                                     ColourMode mode, bool blinkVisible, bool exact = true) {
    const auto& page = platform::VisiblePage(pc);
    for (int row = 0; row < platform::Rows; ++row) {
        // A key cap's label ("F10") reads over the blanks before the cap.
        std::array<char32_t, platform::Columns> label{};
        for (int column = 0; column < platform::Columns; ++column) {
            const uint8_t code = page[(row * platform::Columns + column) * 2];
            const std::string_view standIn = pc.glyphStandIn[code] ? pc.glyphStandIn[code] : "";
            if (!pc.loadedGlyphs[code] || standIn.size() < 2 || static_cast<uint8_t>(standIn[0]) >= 0x80)
                continue;
            const int first = column - static_cast<int>(standIn.size()) + 1;
            if (first < 0)
                return ::testing::AssertionFailure() << "no room for a key cap's label in row " << row;
            for (int c = first; c <= column; ++c) label[c] = static_cast<char32_t>(standIn[c - first]);
        }
        for (int column = 0; column < platform::Columns; ++column) {
            const uint8_t code = page[(row * platform::Columns + column) * 2];
            const uint8_t attribute = page[(row * platform::Columns + column) * 2 + 1];
            const auto fg = ShownColour(term, pc, mode, attribute & 15);
            const auto bg = ShownColour(term, pc, mode, (attribute >> 4) & 7);
            char32_t ch = platform::Cp437ToUnicode[code];
            if (pc.loadedGlyphs[code] && pc.glyphStandIn[code])
                ch = platform::DecodeUtf8(pc.glyphStandIn[code]);
            if (label[column] != 0) ch = label[column];
            if ((attribute & 0x80) && !blinkVisible && fg != bg) ch = U' ';
            const bool blank = ch == U' ' || ch == U'\u00a0' || code == 0;
            const ShownCell shown = term.Cell(writer.originColumn() + column, writer.originRow() + row);
            const bool hidden = !exact && fg == bg && shown.ch == U' ';
            const bool same =
                shown.bg == bg && (blank ? shown.ch == U' ' : hidden || (shown.ch == ch && shown.fg == fg));
            if (!same) {
                return ::testing::AssertionFailure()
                       << "cell " << column + 1 << "," << row + 1 << " code " << int(code) << " attribute "
                       << int(attribute) << ": shows U+" << std::hex << uint32_t(shown.ch) << " fg "
                       << int(shown.fg[0]) << "/" << int(shown.fg[1]) << "/" << int(shown.fg[2]) << " bg "
                       << int(shown.bg[0]) << "/" << int(shown.bg[1]) << "/" << int(shown.bg[2])
                       << ", wants U+" << uint32_t(ch) << " fg " << int(fg[0]) << "/" << int(fg[1]) << "/"
                       << int(fg[2]) << " bg " << int(bg[0]) << "/" << int(bg[1]) << "/" << int(bg[2]);
            }
        }
    }
    const platform::CursorLines lines = platform::CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    const bool visible =
        lines.visible && pc.cursor.column < platform::Columns && pc.cursor.row < platform::Rows;
    if (term.cursorVisible() != visible)
        return ::testing::AssertionFailure() << "cursor visibility " << visible;
    if (visible && (term.cursorColumn() != writer.originColumn() + pc.cursor.column ||
                    term.cursorRow() != writer.originRow() + pc.cursor.row)) {
        return ::testing::AssertionFailure()
               << "cursor at " << term.cursorColumn() << "," << term.cursorRow();
    }
    return ::testing::AssertionSuccess();
}

// Bytes outside escape sequences: what the terminal would print. A line feed right after a cursor
// position and a reverse index scroll a region; they are no text.
std::string PrintedText(std::string_view bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            text += bytes[i];
            continue;
        }
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
            if (i + 1 < bytes.size() && bytes[i] == 'H' && bytes[i + 1] == '\n') ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == 'M') {
            ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
            while (i < bytes.size() && bytes[i] != '\a' && !(bytes[i] == '\\' && bytes[i - 1] == '\x1b')) ++i;
        } else {
            text += bytes[i];  // a stray ESC is a fault the caller sees
        }
    }
    return text;
}

struct RunCase {
    const char* name;
    ColourMode mode;
    int columns, rows;
    bool synchronized;
    bool bbs = false;  // a BBS client's colours: bold for bright
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

const RunCase RunCases[] = {
    {"palette", ColourMode::Palette, 80, 25, false},
    {"truecolor", ColourMode::TrueColour, 80, 25, true},
    {"sixteen", ColourMode::Sixteen, 80, 25, false},
    {"indexed256_centred", ColourMode::Indexed256, 90, 27, false},
    {"palette_centred", ColourMode::Palette, 97, 31, true},
    {"door_palette", ColourMode::Palette, 80, 25, false, true},
    {"door_sixteen", ColourMode::Sixteen, 80, 25, false, true},
};

// The headless display, with the writer presenting to libvterm at every frame and key wait.
class CheckingDisplay final : public platform::Display {
  public:
    CheckingDisplay(platform::Display& inner, TerminalWriter& writer, VtermScreen& term, ColourMode mode)
        : inner_(inner), writer_(writer), term_(term), mode_(mode) {}

    bool VirtualTime() const override { return inner_.VirtualTime(); }
    bool HasInput() const override { return inner_.HasInput(); }
    void Present(const Pc& pc, platform::PresentMoment moment) override {
        // As the terminal display has it: exact at a key wait.
        if (moment.reason != platform::PresentReason::Tick && moment.reason != platform::PresentReason::Tone)
            exact_ = moment.reason == platform::PresentReason::KeyWait;
        if (moment.reason != platform::PresentReason::Tone) Check(pc);
        inner_.Present(pc, moment);
    }
    void Tone(uint16_t hz) override { inner_.Tone(hz); }
    void Finish(Pc& pc, const platform::Ending& end) override { inner_.Finish(pc, end); }

    int checks = 0, failures = 0;
    size_t bytes = 0;
    bool exact_ = true;

  private:
    void Check(const Pc& pc) {
        const bool blink = platform::CharacterBlinkOn(pc.frame);
        std::string out;
        writer_.SetExactCells(exact_);
        writer_.RenderFrame(pc, blink, out);
        bytes += out.size();
        const std::string text = PrintedText(out);
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                ADD_FAILURE() << "control byte " << int(u) << " printed at frame " << pc.frame;
                ++failures;
                break;
            }
        }
        term_.Feed(out);
        ++checks;
        if (failures < 3) {
            const auto result = ShowsPage(term_, writer_, pc, mode_, blink, exact_);
            if (!result) {
                ADD_FAILURE() << "frame " << pc.frame << ": " << result.message();
                ++failures;
            }
        }
    }

    platform::Display& inner_;
    TerminalWriter& writer_;
    VtermScreen& term_;
    ColourMode mode_;
};

class ScriptedRunTest : public vasktest::MachineTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ScriptedRunTest, TerminalShowsTheEmulatedPageThroughAWholeInterview) {
    const RunCase& c = GetParam();
    Boot(vasktest::ReadFile(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/full.keys"));
    appgen::ResetInterview();

    WriterOptions options;
    options.colours = c.mode;
    options.synchronizedOutput = c.synchronized;
    options.bbsColours = c.bbs;
    options.clearsInBackground = c.bbs;  // as the door sets it
    TerminalWriter writer(options);
    writer.SetTerminalSize(c.columns, c.rows);
    VtermScreen term(c.columns, c.rows);
    if (c.bbs) term.UseBbsColours();
    if (c.mode == ColourMode::Sixteen) UseVgaPalette(term);

    CheckingDisplay checking(*platform::machine::AttachedDisplay(), writer, term, c.mode);
    platform::Display* headless = platform::machine::AttachedDisplay();
    platform::machine::AttachDisplay(&checking);
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(vasktest::MakeTempDir(c.name));
    const int status = appgen::RunApplicationGenerator().status;
    std::filesystem::current_path(home);
    platform::machine::AttachDisplay(headless);

    EXPECT_EQ(status, 0);
    EXPECT_GT(checking.checks, 1000);
    EXPECT_EQ(checking.failures, 0);
    if (c.mode == ColourMode::Palette) {
        EXPECT_GT(term.paletteSets(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptedRunTest, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

class WriterTest : public vasktest::MachineTest {
  protected:
    std::string Render(TerminalWriter& writer, bool blinkVisible = true) {
        std::string out;
        writer.RenderFrame(pc(), blinkVisible, out);
        return out;
    }
    static int Count(std::string_view haystack, std::string_view needle) {
        int n = 0;
        for (size_t at = haystack.find(needle); at != std::string_view::npos;
             at = haystack.find(needle, at + 1))
            ++n;
        return n;
    }
    void FillAllCodes() {
        for (int i = 0; i < platform::Columns * platform::Rows; ++i) {
            pc().colourText[i * 2] = static_cast<uint8_t>(i);
            pc().colourText[i * 2 + 1] = static_cast<uint8_t>(0x1F + i / 256);
        }
    }
};

TEST_F(WriterTest, EveryCodeShowsItsGlyphAndNoControlByteIsPrinted) {
    FillAllCodes();
    for (const ColourMode mode :
         {ColourMode::Palette, ColourMode::TrueColour, ColourMode::Indexed256, ColourMode::Sixteen}) {
        SCOPED_TRACE(std::string(ColourModeName(mode)));
        TerminalWriter writer({mode, Charset::Utf8, false});
        VtermScreen term(80, 25);
        if (mode == ColourMode::Sixteen) UseVgaPalette(term);
        const std::string out = Render(writer);
        for (const char ch : PrintedText(out))
            ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F);
        term.Feed(out);
        EXPECT_TRUE(ShowsPage(term, writer, pc(), mode, true));
    }
}

TEST_F(WriterTest, RawCodePageKeepsTheControlRangeOutOfTheTerminal) {
    FillAllCodes();
    TerminalWriter writer({ColourMode::Sixteen, Charset::Cp437, false});
    const std::string text = PrintedText(Render(writer));
    for (const char ch : text) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F);
    EXPECT_NE(text.find('\xDB'), std::string::npos);  // the full block as its own byte
    EXPECT_NE(text.find("\xB0\xB1\xB2"), std::string::npos);
}

TEST_F(WriterTest, LoadedGlyphShowsItsStandInOnlyWhileLoaded) {
    const uint8_t bitmap[16] = {};
    pc().colourText[0] = 0xCE;
    platform::BiosLoadFont(0xCE, 1, bitmap);
    pc().glyphStandIn[0xCE] = "☺";
    TerminalWriter writer({ColourMode::TrueColour, Charset::Utf8, false});
    VtermScreen term(80, 25);
    term.Feed(Render(writer));
    EXPECT_EQ(term.Cell(0, 0).ch, U'☺');
    platform::BiosSetVideoMode(0x83);  // standard font again, page kept
    term.Feed(Render(writer));
    EXPECT_EQ(term.Cell(0, 0).ch, U'╬');
}

TEST_F(WriterTest, AFrameOverItsBudgetGoesOnInTheNextFromThePageAsItIsThen) {
    FillAllCodes();
    TerminalWriter writer({ColourMode::Sixteen, Charset::Utf8, false});
    VtermScreen term(80, 25);
    UseVgaPalette(term);
    term.Feed(Render(writer));
    // The page changes everywhere, twice while its first frames are on their way.
    constexpr size_t Budget = 300;
    writer.SetFrameBudget(Budget);
    pc().cursor.column = 5;
    int frames = 0;
    std::string out;
    for (int change = 0; change < 3; ++change) {
        for (int i = 0; i < platform::Columns * platform::Rows; ++i)
            pc().colourText[i * 2] = static_cast<uint8_t>('a' + (i + change) % 26);
        out = Render(writer);
        ++frames;
        ASSERT_TRUE(writer.FramePending());
        term.Feed(out);
    }
    while (writer.FramePending() && frames < 1000) {
        out = Render(writer);
        ++frames;
        // A cell's bytes (a move, its colours, its glyph) may go past the budget, nothing more.
        EXPECT_LE(out.size(), Budget + 32);
        term.Feed(out);
    }
    EXPECT_TRUE(ShowsPage(term, writer, pc(), ColourMode::Sixteen, true));
    EXPECT_EQ(Render(writer), "");
}

TEST_F(WriterTest, NothingIsWrittenWhenNothingChanged) {
    FillAllCodes();
    TerminalWriter writer({ColourMode::Palette, Charset::Utf8, true});
    const std::string whole = Render(writer);
    // A whole page is synchronized; one changed cell reaches the terminal in one read anyway.
    EXPECT_EQ(whole.substr(0, 8), "\x1b[?2026h");
    EXPECT_EQ(whole.substr(whole.size() - 8), "\x1b[?2026l");
    EXPECT_EQ(Render(writer), "");
    pc().colourText[2 * 81] = 'x';
    const std::string one = Render(writer);
    EXPECT_EQ(PrintedText(one), "x");
    EXPECT_EQ(one.find("\x1b[?2026"), std::string::npos);
}

TEST_F(WriterTest, PaletteModeFadesAndCyclesThroughPaletteEntriesOnly) {
    FillAllCodes();
    pc().colourText[2 * 100 + 1] = 0x0C;  // the menu bar's colour
    TerminalWriter writer({ColourMode::Palette, Charset::Utf8, false});
    Render(writer);
    for (int i = 0; i < 768; ++i) pc().dac[i] = static_cast<uint8_t>(pc().dac[i] / 2);  // a fade step
    const std::string fade = Render(writer);
    EXPECT_LE(Count(fade, "\x1b]4;"), 16);
    EXPECT_EQ(Count(fade, "\x1b]"), Count(fade, "\x1b]4;"));
    EXPECT_EQ(PrintedText(fade), "");
    EXPECT_EQ(Count(fade, "\x1b["), 0);

    pc().dac[platform::AttributeToDacIndex(12) * 3] = 50;  // the menu bar's colour cycle
    const std::string cycle = Render(writer);
    EXPECT_EQ(Count(cycle, "\x1b]4;"), 1);
    EXPECT_EQ(cycle, "\x1b]4;9;rgb:cb/" + cycle.substr(cycle.size() - 6));

    // A colour no cell shows changes nothing on the terminal until a cell takes it up.
    pc().dac[platform::AttributeToDacIndex(13) * 3] = 50;
    EXPECT_EQ(Render(writer), "");
    pc().colourText[2 * 101 + 1] = 0x0D;
    const std::string taken = Render(writer);
    EXPECT_EQ(Count(taken, "\x1b]4;13;rgb:cb/"), 1);
    EXPECT_LT(taken.find("\x1b]4;"), taken.find("\x1b[")) << "the entry before the cell that shows it";
}

TEST_F(WriterTest, SlidingPictureScrollsARegionInsteadOfRewritingIt) {
    // Rows 10-24 hold a picture of distinct rows; it moves up one row, then back down.
    const auto draw = [&](int shift) {
        FillPage(' ', 0x07);
        for (int row = 9; row < 25; ++row) {
            const int line = row + shift;
            if (line < 9 || line > 24) continue;
            for (int c = 0; c < 80; ++c) {
                pc().colourText[(row * 80 + c) * 2] = static_cast<uint8_t>('A' + (line * 7 + c) % 26);
                pc().colourText[(row * 80 + c) * 2 + 1] = static_cast<uint8_t>(0x10 + line % 15 + 1);
            }
        }
    };
    for (const ColourMode mode : {ColourMode::Palette, ColourMode::TrueColour}) {
        SCOPED_TRACE(std::string(ColourModeName(mode)));
        TerminalWriter writer({mode, Charset::Utf8, false});
        writer.SetTerminalSize(90, 27);
        VtermScreen term(90, 27);
        draw(0);
        term.Feed(Render(writer));
        for (const int shift : {1, 0}) {
            draw(shift);
            const std::string step = Render(writer);
            term.Feed(step);
            EXPECT_TRUE(ShowsPage(term, writer, pc(), mode, true));
            EXPECT_LT(step.size(), 400u);  // one row of text, not fifteen
            EXPECT_NE(step.find(shift ? "\x1b[11;26r\x1b[26H\n\x1b[r" : "\x1b[11;26r\x1b[11H\x1bM\x1b[r"),
                      std::string::npos);
        }
    }
}

TEST_F(WriterTest, SixteenColourFadesStepBetweenBlackAndTheColour) {
    struct Case {
        uint8_t colour;
        Rgb dac;
        uint8_t shown;
    };
    const Case cases[] = {
        {11, {21, 63, 63}, 11},  // light cyan at full brightness
        {11, {11, 32, 32}, 11},  // half way down a fade: still itself, not grey
        {11, {10, 30, 30}, 0},   // below half: black
        {6, {21, 10, 0}, 6},     // brown (42, 21, 0) at half
        {0, {0, 0, 0}, 0},
        {1, {63, 0, 0}, 4},  // the menu's cycle puts red into the blue entry: nearest colour
        {1, {40, 40, 40}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.colour));
        const int i = platform::AttributeToDacIndex(c.colour) * 3;
        pc().dac[i] = c.dac.red;
        pc().dac[i + 1] = c.dac.green;
        pc().dac[i + 2] = c.dac.blue;
        EXPECT_EQ(SixteenColour(pc(), c.colour), c.shown);
    }
}

TEST_F(WriterTest, BlinkingCellsAreHiddenInTheOffPhase) {
    pc().colourText[0] = 'B';
    pc().colourText[1] = 0x8D;
    TerminalWriter writer({ColourMode::TrueColour, Charset::Utf8, false});
    VtermScreen term(80, 25);
    term.Feed(Render(writer, true));
    EXPECT_EQ(term.Cell(0, 0).ch, U'B');
    EXPECT_TRUE(writer.HasBlinkingCells());
    term.Feed(Render(writer, false));
    EXPECT_EQ(term.Cell(0, 0).ch, U' ');
    EXPECT_TRUE(ShowsPage(term, writer, pc(), ColourMode::TrueColour, false));
}

TEST_F(WriterTest, CursorShapeFollowsTheScanLines) {
    struct Shape {
        uint8_t start, end;
        bool visible;
        int vtermShape;
    };
    const Shape shapes[] = {
        {6, 7, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {0, 7, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {14, 15, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {0x26, 7, false, 0},
        {7, 6, false, 0},
    };
    TerminalWriter writer({ColourMode::Palette, Charset::Utf8, false});
    VtermScreen term(80, 25);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(int(s.start));
        platform::BiosSetCursorShape(s.start, s.end);
        platform::BiosSetCursorPosition(s.start, 3);
        term.Feed(Render(writer));
        EXPECT_EQ(term.cursorVisible(), s.visible);
        if (s.visible) {
            EXPECT_EQ(term.cursorShape(), s.vtermShape);
            EXPECT_EQ(term.cursorColumn(), s.start);
            EXPECT_EQ(term.cursorRow(), 3);
        }
    }
}

TEST_F(WriterTest, ResizeRedrawsCentredAndRestoreGivesTheTerminalBack) {
    FillAllCodes();
    TerminalWriter writer({ColourMode::Palette, Charset::Utf8, false});
    Render(writer);
    writer.SetTerminalSize(120, 40);
    VtermScreen term(120, 40);
    term.Feed(Render(writer));
    EXPECT_EQ(writer.originColumn(), 20);
    EXPECT_EQ(writer.originRow(), 7);
    EXPECT_TRUE(ShowsPage(term, writer, pc(), ColourMode::Palette, true));

    writer.SetTerminalSize(70, 20);
    EXPECT_FALSE(writer.PageFits());
    std::string notice;
    writer.RenderNotice(notice);
    EXPECT_NE(notice.find("too small"), std::string::npos);

    const std::string restore = RestoreSequence({ColourMode::Palette, Charset::Utf8, true});
    EXPECT_NE(restore.find("\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\"), std::string::npos);
    EXPECT_NE(restore.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(restore.find("\x1b[?1049l"), std::string::npos);
    EXPECT_EQ(RestoreSequence({ColourMode::TrueColour, Charset::Utf8, false}).find("\x1b]104"),
              std::string::npos);
}

// Leaving: the main screen first (a terminal that does not end an OSC swallows what follows), then the
// palette entries the terminal reported, as it reported them, every OSC ended by ST; synchronized
// output is ended only when a frame may have been cut short.
TEST(RestoreSequenceTest, MainScreenFirstThenThePaletteAsReported) {
    WriterOptions options{ColourMode::Palette, Charset::Utf8, true};
    for (int n = 0; n < 16; ++n) options.savedPalette[n] = "rgb:" + std::to_string(n) + "/0/0";
    options.savedPalette[3].clear();
    const std::string restore = RestoreSequence(options);
    const size_t mainScreen = restore.find("\x1b[?1049l");
    ASSERT_NE(mainScreen, std::string::npos);
    EXPECT_LT(mainScreen, restore.find("\x1b]"));
    EXPECT_LT(restore.find("\x1b[?25h"), mainScreen);
    EXPECT_EQ(restore.find("\x1b[?2026l"), std::string::npos);
    EXPECT_EQ(restore.find('\a'), std::string::npos);
    EXPECT_NE(restore.find("\x1b]4;0;rgb:0/0/0\x1b\\\x1b]4;1;rgb:1/0/0\x1b\\"), std::string::npos);
    EXPECT_NE(restore.find("\x1b]4;15;rgb:15/0/0\x1b\\"), std::string::npos);
    EXPECT_EQ(restore.find("\x1b]4;3;"), std::string::npos);
    EXPECT_NE(restore.find("\x1b]104;3\x1b\\"), std::string::npos);
    EXPECT_EQ(RestoreSequence(options, true).substr(0, 8), "\x1b[?2026l");

    // Fed to a terminal whose palette was changed, every entry comes back.
    VtermScreen term(80, 25);
    const auto before = term.Palette();
    term.Feed("\x1b[?1049h\x1b]4;3;rgb:12/34/56\a\x1b]4;9;rgb:65/43/21\a");
    options.savedPalette.fill("");
    term.Feed(RestoreSequence(options));
    EXPECT_EQ(term.Palette(), before);
}

TEST_F(WriterTest, FinalPageLeavesTheMessageReadableOnTheMainScreen) {
    platform::BiosSetVideoMode(3);
    const char* message = "ERROR WRITING APPLICATION!";
    for (int i = 0; message[i]; ++i) {
        pc().colourText[i * 2] = static_cast<uint8_t>(message[i]);
        pc().colourText[i * 2 + 1] = 0x8D;
    }
    for (int i = 0; i < 4; ++i) {  // white on black: the terminal's own colours
        pc().colourText[(80 + i) * 2] = static_cast<uint8_t>("VASK"[i]);
        pc().colourText[(80 + i) * 2 + 1] = 0x0F;
    }
    platform::BiosSetCursorPosition(0, 2);
    WriterOptions options{ColourMode::Palette, Charset::Utf8, false};
    options.startColumn = 1;
    TerminalWriter writer(options);
    std::string out;
    writer.RenderFinalPage(pc(), out);
    VtermScreen term(80, 25);
    term.SetDefaultColours({0, 0, 0}, {255, 255, 255});
    term.Feed(out);
    std::string row;
    for (int c = 0; c < 26; ++c) row += static_cast<char>(term.Cell(c, 0).ch);
    EXPECT_EQ(row, message);
    EXPECT_EQ(term.cursorRow(), 2);  // the shell's prompt comes where the program left the cursor
    EXPECT_EQ(term.cursorColumn(), 0);
    const std::array<uint8_t, 3> white = {255, 255, 255};
    EXPECT_EQ(term.Cell(0, 0).bg, white);  // black is the terminal's own background
    const std::array<uint8_t, 3> ink = {0, 0, 0};
    EXPECT_EQ(term.Cell(0, 1).ch, U'V');
    EXPECT_EQ(term.Cell(0, 1).fg, ink);
    EXPECT_EQ(term.Cell(0, 1).bg, white);
}

// After "Please wait. . ." the page starts on a line of its own; at the start of a line it does not.
TEST_F(WriterTest, FinalPageStartsOnALineOfItsOwn) {
    platform::BiosSetVideoMode(3);
    pc().colourText[0] = 'V';
    pc().colourText[1] = 0x07;
    for (const int column : {0, 1, 17}) {
        WriterOptions options{ColourMode::TrueColour, Charset::Utf8, false};
        options.startColumn = column;
        TerminalWriter writer(options);
        VtermScreen term(80, 25);
        // 0: the terminal did not answer where its cursor was, which stands after the launcher's line.
        term.Feed("\r\nPlease wait. . .");
        if (column == 1) term.Feed("\r\n");
        std::string out;
        writer.RenderFinalPage(pc(), out);
        term.Feed(out);
        EXPECT_EQ(term.Cell(0, 2).ch, U'V') << column;
        EXPECT_EQ(term.Cell(15, 1).ch, U'.') << column;
    }
}

// The VGA's colours and a fade's steps to the nearest of the cube and grey ramp as xterm defines them.
TEST(Colour256Test, NearestCubeOrGrey) {
    struct Case {
        Rgb vga;
        uint8_t index;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16},  {{63, 63, 63}, 231}, {{42, 42, 42}, 248}, {{21, 21, 21}, 240},
        {{0, 0, 42}, 19}, {{42, 21, 0}, 130},  {{21, 63, 63}, 87},  {{63, 21, 21}, 203},
        {{2, 2, 2}, 232}, {{0, 42, 42}, 37},   {{21, 21, 63}, 63},  {{63, 63, 21}, 227},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Nearest256Colour(c.vga), c.index)
            << int(c.vga.red) << "," << int(c.vga.green) << "," << int(c.vga.blue);
    }
    const std::array<uint8_t, 3> grey = {238, 238, 238}, cube = {95, 135, 175};
    EXPECT_EQ(Colour256(255), grey);
    EXPECT_EQ(Colour256(16 + 36 + 12 + 3), cube);
    // A fade from white to black never turns back brighter.
    int last = 1000;
    for (int level = 63; level >= 0; --level) {
        const auto c = Colour256(Nearest256Colour({uint8_t(level), uint8_t(level), uint8_t(level)}));
        EXPECT_LE(c[0], last) << level;
        last = c[0];
    }
}

TEST_F(WriterTest, MarginsOfALargerTerminalAreBlack) {
    FillAllCodes();
    for (const ColourMode mode : {ColourMode::Palette, ColourMode::TrueColour, ColourMode::Indexed256}) {
        SCOPED_TRACE(std::string(ColourModeName(mode)));
        TerminalWriter writer({mode, Charset::Utf8, false});
        writer.SetTerminalSize(100, 30);
        VtermScreen term(100, 30);
        term.SetPalette(0, 255, 255, 255);  // a light terminal
        term.SetDefaultColours({0, 0, 0}, {255, 255, 255});
        term.Feed(Render(writer));
        const auto black = ShownColour(term, pc(), mode, 0);
        for (const auto& [column, row] : {std::pair{0, 0}, {99, 29}, {5, 15}, {95, 2}})
            EXPECT_EQ(term.Cell(column, row).bg, black) << column << "," << row;
    }
}

}  // namespace

// A BBS client: bold for the bright colours, palette entries ended by ST, and, when it cannot load the
// program's glyphs, each replaced code sent as the code page glyph nearest to it.
TEST_F(WriterTest, BbsClientGetsBoldBrightStEndedPaletteAndCodePageStandIns) {
    const uint8_t bitmap[16] = {};
    const std::pair<uint8_t, const char*> loaded[] = {{0xD5, "▛"}, {0xCF, "▐"}, {0xCE, "☺"}};
    const uint8_t cells[][2] = {{'A', 0x0F}, {'B', 0x07}, {0xD5, 0x07}, {0xCF, 0x07}, {0xCE, 0x07},
                                {'C', 0x01}, {'D', 0x09}, {'E', 0x99},  {'F', 0x1E}};
    for (const auto& [code, standIn] : loaded) {
        platform::BiosLoadFont(code, 1, bitmap);
        pc().glyphStandIn[code] = standIn;
    }
    for (int i = 0; i < 9; ++i) {
        pc().colourText[i * 2] = cells[i][0];
        pc().colourText[i * 2 + 1] = cells[i][1];
    }
    WriterOptions options{ColourMode::Palette, Charset::Cp437, false};
    options.bbsColours = true;
    options.cp437StandIns = true;
    TerminalWriter writer(options);
    const std::string out = Render(writer);
    // No full block for a quadrant the page lacks, the half block, and the face's look-alike.
    EXPECT_EQ(PrintedText(out).substr(0, 9), "AB\xDB\xDEoCDEF");
    // Intensity and colour go as attributes of their own, each only when it changes.
    EXPECT_NE(out.find("\x1b[1;37mA\x1b[22;37mB"), std::string::npos) << out;
    EXPECT_NE(out.find("o\x1b[34mC\x1b[1mD\x1b[44mE\x1b[33mF"), std::string::npos) << out;
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[([0-9]+;)*(9[0-7]|10[0-7])(;[0-9]+)*m")));
    EXPECT_EQ(Count(out, "\x1b]4;"), 6)
        << "black, grey, white, both blues and yellow: the colours on the page";
    EXPECT_EQ(Count(out, "\x1b\\"), 6);
    EXPECT_EQ(out.find('\a'), std::string::npos);
}

// A BBS client erases in the current background: a cleared page is not written in blanks, and a row
// that ends in blanks is erased to its end, unless that would colour a larger terminal's margin.
TEST_F(WriterTest, BbsClientErasesWhatTurnsBlank) {
    struct Case {
        int columns;
        uint8_t attribute;  // of the row's blanks
        bool erased;
    };
    for (const Case c :
         {Case{80, 0x07, true}, Case{100, 0x07, true}, Case{80, 0x17, true}, Case{100, 0x17, false}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, attribute " + std::to_string(c.attribute));
        pc().colourText.fill(0);
        for (int i = 0; i < platform::Columns; ++i) {
            pc().colourText[i * 2] = 'X';
            pc().colourText[i * 2 + 1] = 0x0F;
        }
        WriterOptions options{ColourMode::Sixteen, Charset::Cp437, false};
        options.bbsColours = true;
        options.clearsInBackground = true;
        TerminalWriter writer(options);
        writer.SetTerminalSize(c.columns, 25);
        VtermScreen term(c.columns, 25);
        term.UseBbsColours();
        UseVgaPalette(term);
        const std::string first = Render(writer);
        EXPECT_LT(first.size(), 150u) << "only the row of text goes after the clear";
        term.Feed(first);
        for (int i = 10; i < platform::Columns; ++i) {
            pc().colourText[i * 2] = ' ';
            pc().colourText[i * 2 + 1] = c.attribute;
        }
        const std::string out = Render(writer);
        term.Feed(out);
        EXPECT_EQ(out.find("\x1b[K") != std::string::npos, c.erased) << out;
        EXPECT_TRUE(ShowsPage(term, writer, pc(), ColourMode::Sixteen, true));
    }
}

TEST_F(WriterTest, BannerCoversTheBottomRowUntilCleared) {
    FillAllCodes();
    TerminalWriter writer({ColourMode::TrueColour, Charset::Utf8, false});
    VtermScreen term(80, 25);
    term.Feed(Render(writer));
    writer.SetBanner("Time is nearly up.");
    term.Feed(Render(writer));
    std::u32string bottom;
    for (int column = 0; column < 80; ++column) bottom += term.Cell(column, 24).ch;
    EXPECT_EQ(bottom, std::u32string(31, U' ') + U"Time is nearly up." + std::u32string(31, U' '));
    EXPECT_TRUE(term.Cell(0, 23).ch != U' ' || term.Cell(1, 23).ch != U' ');  // the page above stays
    writer.SetBanner("");
    term.Feed(Render(writer));
    EXPECT_TRUE(ShowsPage(term, writer, pc(), ColourMode::TrueColour, true));
}
