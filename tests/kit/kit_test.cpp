// SPDX-License-Identifier: GPL-2.0-or-later
// Kits: vaskkit's faults, named with file and place, for a table of broken kits; and kits built into
// packages that run whole interviews (the default kit byte for byte as the program's own).
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/kit_layout.h"
#include "formats/package_layout.h"
#include "formats/sauce.h"
#include "tests/art/art_files.h"
#include "tools/packer/pack.h"
#include "tools/vaskkit/kit_compiler.h"

namespace {

namespace fs = std::filesystem;

// Folder paths given at build time: kits and data are read under SourceDir, and tools are run from
// BuildDir.
const std::string SourceDir = VASK_SOURCE_DIR;
const std::string BuildDir = VASK_BUILD_DIR;

// A temporary folder made on construction and removed, with everything in it, on destruction, so
// each case works on its own copy.
struct Scratch {
    fs::path path;
    Scratch() {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
        char name[] = "/tmp/vaskkit-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path); }
};

std::string ReadText(const fs::path& path) {
    // Binary mode keeps CR LF and CP437 bytes as they are; a missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// kit.toml with `from` replaced by `to` (which must be there).
std::function<void(const fs::path&)> Replace(std::string from, std::string to) {
    // from and to are captured by value so the returned function outlives the call. Only the first
    // match is replaced. ASSERT_NE inside the lambda returns from the lambda alone, leaving
    // kit.toml untouched while the test is marked failed.
    return [from, to](const fs::path& kit) {
        std::string text = ReadText(kit / "kit.toml");
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteText(kit / "kit.toml", text);
    };
}

// A page of the given height with the given rows (CP437 bytes, CR LF between them).
std::vector<uint8_t> PageArt(const std::vector<std::string>& rows) {
    std::string body;
    // CR LF goes between rows and none after the last, the same joining GeneralPage uses; the
    // height given is the row count.
    for (std::size_t i = 0; i < rows.size(); ++i) body += rows[i] + (i + 1 < rows.size() ? "\r\n" : "");
    return arttest::Art(body, static_cast<int>(rows.size()));
}

// One broken kit: breakIt edits a copy of the example kit, and faults are the lines vaskkit is
// expected to print.
struct BrokenKit {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    // Compared as whole output, so both wording and order count.
    std::vector<std::string> faults;  // exactly, in order
};

// The start of an escape sequence; the cases follow it with parameters and a final letter.
const std::string Esc = "\x1b[";
// An answer field of three characters, in the form the fault text below gives: '(', one dot per
// character, then ')'.
const std::string Field = "(\xFA\xFA\xFA)";

// The general page replaced by one with the handle's field on row 2 and `rows` below it.
std::function<void(const fs::path&)> GeneralPage(std::vector<std::string> rows, int height = 0) {
    // Row 1 is a blank and row 2 holds the handle's field, so the given rows start at row 3, where
    // the faults point. A height of 0 takes the row count. The answers list shrinks to the handle
    // alone so the wordings match the page's one field.
    return [rows, height](const fs::path& kit) {
        std::vector<std::string> all = {" ", " handle " + Field};
        all.insert(all.end(), rows.begin(), rows.end());
        std::string body;
        for (std::size_t i = 0; i < all.size(); ++i) body += all[i] + (i + 1 < all.size() ? "\r\n" : "");
        WriteBytes(kit / "general.ans", arttest::Art(body, height ? height : static_cast<int>(all.size())));
        Replace("answers = [\"handle\", \"real name\", \"e-mail\", \"country\"]",
                "answers = [\"handle\"]")(kit);
    };
}

// What `vaskkit build` says of a kit, and whether it wrote anything.
struct Verdict {
    int status;
    std::string output;
    bool wrote;
};
// Declared here and defined with the other build helpers below.
Verdict BuildInScratch(const std::function<void(const fs::path&)>& breakIt);

TEST(KitCheckTest, EveryFaultIsNamedWithItsFileAndPlaceAndNothingIsWritten) {
    const BrokenKit cases[] = {
        {"a wording too few",
         Replace("  \"do you animate?\",\n", ""),
         {"kit.toml:54:11: 4 wordings for the 5 answer fields of pixel.ans"}},
        {"an empty wording that continues nothing",
         Replace("\"do you write XM or IT?\"", "\"\""),
         {"kit.toml:67:3: an empty wording continues the field above, but the field at row 3, column 27 of "
          "tracker.ans is not right below one of the same column and length"}},
        {"a page taller than its room",
         [&](const fs::path& kit) {
             // Eleven rows, one more than the room the fault gives, with the handle's field on row
             // 3.
             std::vector<std::string> rows(11, " ");
             rows[2] = "  handle " + Field;
             WriteBytes(kit / "general.ans", PageArt(rows));
         },
         {"general.ans:1:1: the picture has 11 rows, a page has room for 10"}},
        {"a label longer than the menu allows",
         Replace("\"PIXEL ARTIST\"", "\"PIXEL ARTIST 1997\""),
         {"kit.toml:52:9: the label has 17 characters, this menu entry has room for 14"}},
        {"a position's page missing",
         Replace("\"sysop.ans\"", "\"board.ans\""),
         {"kit.toml:73:8: board.ans: no such file"}},
        {"a file named in another case",
         [](const fs::path& kit) { fs::rename(kit / "sysop.ans", kit / "SYSOP.ANS"); },
         {"kit.toml:73:8: sysop.ans: no such file; did you mean SYSOP.ANS?"}},
        {"an empty file name", Replace("\"sysop.ans\"", "\"\""), {"kit.toml:73:8: the file name is empty"}},
        {"a folder for a file",
         Replace("\"drift.xm\"", "\".\""),
         {"kit.toml:11:8: . is a folder, not a file"}},
        {"a device for a file",
         Replace("\"title.ans\"", "\"/dev/zero\""),
         {"kit.toml:16:9: /dev/zero is not a plain file"}},
        {"eight positions",
         [](const fs::path& kit) {
             // Five more positions on top of the example's three make eight, one over the limit.
             // The menu picture then also lacks rows for seven labels, which gives a second fault.
             std::string text = ReadText(kit / "kit.toml");
             for (int i = 0; i < 5; ++i)
                 text +=
                     "\n[[position]]\nlabel = \"MORE\"\npage = \"tracker.ans\"\nanswers = [\"a\", \"b\", "
                     "\"c\"]\n";
             WriteText(kit / "kit.toml", text);
         },
         {"kit.toml:111:1: more than 7 positions",
          "menu.ans:6:1: the menu has 6 rows: its 7 labels and QUIT go on rows 2-9, so the picture needs 10 "
          "rows "
          "to keep its frame below them"}},
        {"no handle field",
         [](const fs::path& kit) {
             // The handle row has no field, and the answers list is emptied so no wording-count
             // fault shows instead.
             WriteBytes(kit / "general.ans", PageArt({" ", " handle", " ", " ", " "}));
             Replace("answers = [\"handle\", \"real name\", \"e-mail\", \"country\"]", "answers = []")(kit);
         },
         {"general.ans:1:1: the page has no answer field for the handle"}},
        {"a field on the page's frame",
         [&](const fs::path& kit) {
             // Row 1 is the frame, so the field starting at its column 4 is reported.
             WriteBytes(kit / "general.ans", PageArt({"a " + Field, " handle " + Field, " ", " ", " "}));
             Replace("answers = [\"handle\", \"real name\", \"e-mail\", \"country\"]",
                     "answers = [\"handle\"]")(kit);
         },
         {"general.ans:1:4: an answer field lies on the page's frame, outside the page"}},
        {"a field without its ')'",
         GeneralPage({" age (\xFA\xFA\xFA\xFA ", " ", " "}),
         {"general.ans:3:11: this answer field has no ')' after its 4 dots: a field is '(', a dot (0xFA) for "
          "each character, then ')'"}},
        {"blue on a page, which the menu bar's colour takes",
         GeneralPage({" " + Esc + "34mblue" + Esc + "0m and " + Esc + "44m \xDB" + Esc + "0m", " ", " "}),
         {"general.ans:3:2: blue (colour 1) shows in the menu bar's changing colour, not blue: the program "
          "cycles "
          "it; draw with light blue (9) or another colour (columns 2-5)",
          "general.ans:3:11: blue (colour 1) shows in the menu bar's changing colour, not blue: the program "
          "cycles it; draw with light blue (9) or another colour"}},
        {"a box corner among the program's glyphs",
         GeneralPage({" \xD5\xCD\xCD\xB8", " \xB3  \xB3", " "}),
         {"general.ans:3:2: 0xD5 (╒) shows as a block with a curved lower right corner: the program draws "
          "its "
          "own glyphs for 0xCE-0xD8; draw 0xDA (┌) or 0xC9 (╔) instead"}},
        {"a bright background (iCE colours)",
         GeneralPage({" " + Esc + "5;44;37mice" + Esc + "0m", " ", " "}),
         {"general.ans:3:2: a bright background (iCE colours) shows as a dark one that blinks: draw with the "
          "8 "
          "dark backgrounds only, iCE colours off (columns 2-4)"}},
        {"a picture saved as UTF-8",
         [](const fs::path& kit) {
             // The middle dots and shade characters are written as UTF-8, so their bytes are not
             // CP437.
             WriteBytes(kit / "general.ans",
                        arttest::Art(" \r\n handle (\u00B7\u00B7\u00B7)\r\n  \u2591\u2592\r\n \r\n ", 5));
         },
         {"general.ans:2:10: the file is UTF-8, not CP437: the bytes C2 B7 (·) show as ┬╖: save as CP437 "
          "(DOS) in "
          "the editor"}},
        {"iCE colours switched on by a private sequence",
         GeneralPage({Esc + "?33h", " ", " "}),
         {"general.ans:3:1: ESC[?33h turns on iCE colours (bright backgrounds), which the program shows as "
          "blinking text: save without iCE colours"}},
        {"an escape fault named at the picture's row and column",
         GeneralPage({"   " + Esc + "38;5;1mA", " ", " "}),
         {"general.ans:3:4: graphics parameter 38 is not supported"}},
        {"a SAUCE line count larger than the picture",
         GeneralPage({" ", " "}, 8),
         {"general.ans:5:1: the SAUCE record gives 8 lines, but the picture ends at row 4: set its number of "
          "lines (height) to 4 in the editor's SAUCE settings"}},
        {"a SAUCE line count smaller than the picture",
         GeneralPage({" ", " ", "  x"}, 4),
         {"general.ans:5:1: this row is drawn, but the SAUCE record gives the picture 4 lines: set its "
          "number "
          "of lines (height) in the editor's SAUCE settings, or remove what lies below"}},
        {"a SAUCE record of another width",
         [](const fs::path& kit) {
             std::vector<uint8_t> bytes = ReadBytes(kit / "essay.ans");
             artc::Sauce sauce;
             ASSERT_TRUE(artc::ReadSauce(bytes, sauce));
             // The SAUCE record is the last 128 bytes; the byte at SauceTInfo1At is set to 132,
             // which the fault reports as the width.
             bytes[bytes.size() - 128 + formats::SauceTInfo1At] = 132;
             WriteBytes(kit / "essay.ans", bytes);
         },
         {"essay.ans:8:1: the SAUCE record gives 132 columns: set the width to 80 in the editor's SAUCE "
          "settings"}},
        {"a menu too small for its labels",
         [](const fs::path& kit) {
             // Four rows, two too few for three labels and QUIT on rows 2 to 5 plus the frame
             // below them.
             WriteBytes(kit / "menu.ans", PageArt({"\xDB", " ", " ", " "}));
         },
         {"menu.ans:4:1: the menu has 4 rows: its 3 labels and QUIT go on rows 2-5, so the picture needs 6 "
          "rows to keep its frame below them"}},
        {"a menu frame where a label goes",
         [](const fs::path& kit) {
             // Blocks at row 2 column 37 and row 5 column 50, inside the label area; each is named
             // at its place.
             WriteBytes(kit / "menu.ans", PageArt({" ", std::string(36, ' ') + "\xDB", " ", " ",
                                                   std::string(49, ' ') + "\xBA", " "}));
         },
         {"menu.ans:2:37: the label of position 1 is written over the 0xDB (█) drawn here: the labels take "
          "columns 33-50 of rows 2-5; draw the panel's frame around them",
          "menu.ans:5:50: the label of QUIT is written over the 0xBA (║) drawn here: the labels take columns "
          "33-50 of rows 2-5; draw the panel's frame around them"}},
        {"music that is no module",
         [](const fs::path& kit) { WriteText(kit / "drift.xm", "not music at all"); },
         {"drift.xm:1:1: the music player cannot play it: not a 31-instrument \"M.K.\" module (no \"M.K.\" "
          "tag at "
          "byte 1080), nor an S3M, XM or IT module"}},
        {"an XM cut short",
         [](const fs::path& kit) { WriteText(kit / "drift.xm", ReadText(kit / "drift.xm").substr(0, 400)); },
         {"drift.xm:1:1: the music player cannot play it: it is cut short: 400 bytes"}},
        {"an XM cut inside its samples",
         [](const fs::path& kit) { WriteText(kit / "drift.xm", ReadText(kit / "drift.xm").substr(0, 1500)); },
         {"drift.xm:1:1: the music player cannot play it: it is cut short: 1500 bytes, its patterns and "
          "samples "
          "go on to byte 1558 at least"}},
        {"an XM header over nothing",
         [](const fs::path& kit) {
             // Only the XM signature followed by zeros: the layout check passes and the library
             // refuses it, as the next test also shows.
             WriteText(kit / "drift.xm", "Extended Module: " + std::string(2000, '\0'));
         },
         {"drift.xm:1:1: the music player cannot play it: libopenmpt does not read it"}},
        {"a telnet address without a port",
         Replace("\"afterglow.example.net:2323\"", "\"afterglow.example.net\""),
         {"kit.toml:26:10: a telnet address is host:port (port 1-65535)"}},
        {"a phone number of words",
         Replace("telnet = \"afterglow.example.net:2323\"", "phone = \"call us\""),
         {"kit.toml:26:9: a phone number is digits with . - ( ) + / or blanks between"}},
        {"a misspelt key, so the label is missing",
         Replace("label = \"TRACKER\"", "lable = \"TRACKER\""),
         {"kit.toml:63:9: unknown key 'lable' in position 2",
          "kit.toml:62:1: missing key 'label' in position 2"}},
        {"a settings file that is no TOML",
         Replace("[credits]", "[credits"),
         {"kit.toml:35:9: Error while parsing table header: expected ']', saw '\\n'"}},
        {"a settings file that is a folder",
         [](const fs::path& kit) {
             // A folder where kit.toml belongs.
             fs::remove(kit / "kit.toml");
             fs::create_directory(kit / "kit.toml");
         },
         {"kit.toml:1:1: kit.toml is a folder, not a file"}},
        {"three faults at once",
         [](const fs::path& kit) {
             // Although made in this order, the three faults are reported by line: 7, 52, then 73.
             Replace("\"PIXEL ARTIST\"", "\"PIXEL ARTIST 1997\"")(kit);
             Replace("\"sysop.ans\"", "\"board.ans\"")(kit);
             Replace("name = \"lumen\"", "name = \"lumen drift\"")(kit);
         },
         {"kit.toml:7:8: the name names the package: letters, digits, '-' and '_' only",
          "kit.toml:52:9: the label has 17 characters, this menu entry has room for 14",
          "kit.toml:73:8: board.ans: no such file"}},
    };
    for (const BrokenKit& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = BuildInScratch(c.breakIt);
        std::string expected;
        // Each fault line ends with a newline in vaskkit's output.
        for (const std::string& f : c.faults) expected += f + "\n";
        EXPECT_EQ(v.status, 1);
        EXPECT_EQ(v.output, expected);
        // Any fault means no out folder at all.
        EXPECT_FALSE(v.wrote);
    }
}

// What editors write and the program shows as drawn: accepted without a word.
TEST(KitCheckTest, WhatEditorsWriteIsAccepted) {
    const BrokenKit cases[] = {
        {"80-column rows ending in CR LF",
         GeneralPage({std::string(80, '-'), std::string(80, '-'), " "}, 5),
         {}},
        {"the line wrap and cursor switches some editors write first",
         GeneralPage({Esc + "?7h" + Esc + "?25l ", " ", " "}),
         {}},
        {"the program's key caps in a page's legend",
         GeneralPage({" ", "  \xD4 to save  \xCF\xD0\xD1\xD2\xD3 to abort"}),
         {}},
        {"no [credits] and no [closing]",
         [](const fs::path& kit) {
             // Removes the text from [closing] up to, but not including, [web].
             std::string text = ReadText(kit / "kit.toml");
             text.erase(text.find("[closing]"), text.find("[web]") - text.find("[closing]"));
             WriteText(kit / "kit.toml", text);
         },
         {}},
    };
    for (const BrokenKit& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // These cases call CompileKit in process, so the copy goes straight into the scratch
        // folder and an empty fault list means accepted.
        fs::copy(SourceDir + "/kits/example", scratch.path, fs::copy_options::recursive);
        c.breakIt(scratch.path);
        vaskkit::CompiledKit kit;
        EXPECT_EQ(vaskkit::CompileKit(scratch.path, kit), c.faults);
    }
}

TEST(KitCheckTest, TheKitsInTheTreeAreSound) {
    for (const char* name : {"vask", "example"}) {
        vaskkit::CompiledKit kit;
        EXPECT_EQ(vaskkit::CompileKit(SourceDir + "/kits/" + name, kit), std::vector<std::string>{}) << name;
    }
}

// Without libopenmpt the music is checked by its layout alone: the kit still builds, the group is told
// once what was not checked, and a module the layout shows cut short is still refused.
TEST(KitCheckTest, WithoutTheMusicLibraryTheLayoutIsStillChecked) {
    const struct {
        const char* what;
        std::string music;  // the drift.xm written, empty for the kit's own
        std::vector<std::string> faults;
    } cases[] = {
        {"the example kit", "", {}},
        {"an XM only libopenmpt refuses", "Extended Module: " + std::string(2000, '\0'), {}},
        {"an XM cut inside its samples",
         ReadText(SourceDir + "/kits/example/drift.xm").substr(0, 1500),
         {"drift.xm:1:1: the music player cannot play it: it is cut short: 1500 bytes, its patterns and "
          "samples "
          "go on to byte 1558 at least"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        fs::copy(SourceDir + "/kits/example", scratch.path, fs::copy_options::recursive);
        // An empty music string keeps the kit's own drift.xm.
        if (!c.music.empty()) WriteText(scratch.path / "drift.xm", c.music);
        vaskkit::CompiledKit kit;
        // With nullptr as the third argument the cases expect no library check: the refused XM
        // passes, and only the module the layout shows cut short fails.
        EXPECT_EQ(vaskkit::CompileKit(scratch.path, kit, nullptr), c.faults);
        if (c.faults.empty()) {
            // The note names the check that was skipped, and the music bytes are carried
            // unchanged.
            EXPECT_EQ(kit.musicNote,
                      "drift.xm:1:1: not played through: libopenmpt0 is not installed (sudo apt "
                      "install libopenmpt0, then check again)");
            EXPECT_EQ(kit.music, ReadBytes(scratch.path / "drift.xm"));
        }
    }
}

TEST(KitCheckTest, LabelsAreCentredAsTheOriginalOnes) {
    // Spare width is split between the sides. ARTIST leaves 12 of 18, 6 each; SYSOP leaves 15 of
    // 20, 7 before and 8 after, so an odd spare cell goes to the right.
    EXPECT_EQ(vaskkit::CentredLabel("ARTIST", 18), "      ARTIST      ");
    EXPECT_EQ(vaskkit::CentredLabel("WRITER (LIT)", 20), "    WRITER (LIT)    ");
    EXPECT_EQ(vaskkit::CentredLabel("SYSOP", 20), "       SYSOP        ");
}

// --- built kits, run -------------------------------------------------------------------------

struct Outcome {
    // -1 until the command ends with an exit status.
    int status = -1;
    std::string output;  // standard output and error
};

Outcome Shell(const std::string& command) {
    Outcome run;
    // Standard error is joined to the output so faults printed there are compared too.
    const std::string line = command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    // If popen fails, the outcome keeps status -1 and empty output.
    if (!pipe) return run;
    char buffer[4096];
    // Reads until end of file, so the command has finished writing before pclose waits for it.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal gets -1 rather than an exit status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Outcome VaskkitBuild(const std::string& kit, const fs::path& out) {
    return Shell(BuildDir + "/vaskkit build " + kit + " --out " + out.string() + " --parts " + BuildDir);
}

// The example kit is copied into scratch/kit, broken there, then built into scratch/out with the
// built vaskkit.
Verdict BuildInScratch(const std::function<void(const fs::path&)>& breakIt) {
    Scratch scratch;
    fs::copy(SourceDir + "/kits/example", scratch.path / "kit", fs::copy_options::recursive);
    breakIt(scratch.path / "kit");
    const Outcome run = VaskkitBuild((scratch.path / "kit").string(), scratch.path / "out");
    // wrote is read before Scratch is destroyed; once the function returns, the folder and all
    // that was built in it are gone.
    return {run.status, run.output, fs::exists(scratch.path / "out")};
}

// Small S3M and IT modules of one 2048-byte sample and one pattern behind it, as trackers write them.
std::vector<uint8_t> TinyS3m() {
    // Sample data fills 0xC0 to 0xC0 + 2048 = 0x8C0, where the pattern starts, so a cut at 1500
    // lands inside the sample. The pattern's 69 bytes are its 2-byte length, 3 bytes for the note
    // on row 1 and 64 row-end zeros.
    std::vector<uint8_t> m(0x8C0 + 69, 0);
    const auto put16 = [&](std::size_t at, int v) {
        m[at] = static_cast<uint8_t>(v);
        m[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    m[28] = 0x1A;
    m[29] = 16;
    // S3M stores these counts as 16-bit little-endian values, hence put16.
    put16(0x20, 2);  // orders, instruments, patterns
    put16(0x22, 1);
    put16(0x24, 1);
    put16(0x28, 0x1320);
    put16(0x2A, 2);  // unsigned samples
    std::copy_n("SCRM", 4, m.begin() + 0x2C);
    m[0x30] = 64, m[0x31] = 6, m[0x32] = 125, m[0x33] = 0xB0;
    std::fill_n(m.begin() + 0x41, 31, 0xFF);  // channel 1 only
    m[0x60] = 0, m[0x61] = 0xFF;              // the order list
    // S3M positions are in 16-byte units, so the instrument at 0x70 is stored as 7 and the pattern
    // at 0x8C0 as 0x8C.
    put16(0x62, 0x70 / 16);                   // the instrument at 0x70
    put16(0x64, 0x8C0 / 16);                  // the pattern at 0x8C0, behind the sample
    m[0x70] = 1;                              // a sample
    put16(0x70 + 0x0E, 0xC0 / 16);            // its data at 0xC0
    put16(0x70 + 0x10, 2048);
    m[0x70 + 0x1C] = 64;
    put16(0x70 + 0x20, 8363);
    std::copy_n("SCRS", 4, m.begin() + 0x70 + 0x4C);
    // 2048 sample bytes, ending exactly where the pattern starts.
    std::fill_n(m.begin() + 0xC0, 2048, 0xC0);
    put16(0x8C0, 69);  // C-4 with the sample on row 1, 63 empty rows
    m[0x8C2] = 0x20, m[0x8C3] = 0x40, m[0x8C4] = 1;
    return m;
}

std::vector<uint8_t> TinyIt() {
    // Sample data runs from 0x120 to 0x120 + 2048 = 0x920, where the pattern begins. The pattern's
    // 76 bytes are an 8-byte header holding the length and row count set below, then 68 bytes of
    // data: 4 for the note on row 1 and 64 row-end zeros.
    std::vector<uint8_t> m(0x920 + 76, 0);
    const auto put16 = [&](std::size_t at, int v) {
        m[at] = static_cast<uint8_t>(v);
        m[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, int v) {
        // Little-endian: the low 16 bits go first.
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    std::copy_n("IMPM", 4, m.begin());
    put16(0x20, 2);  // orders, instruments, samples, patterns
    put16(0x22, 0);
    put16(0x24, 1);
    put16(0x26, 1);
    put16(0x28, 0x0214);
    put16(0x2A, 0x0200);
    m[0x30] = 128, m[0x31] = 48, m[0x32] = 6, m[0x33] = 125, m[0x34] = 128;
    std::fill_n(m.begin() + 0x40, 64, 32);
    std::fill_n(m.begin() + 0x80, 64, 64);
    m[0xC0] = 0, m[0xC1] = 0xFF;  // the order list
    // Unlike S3M, IT stores positions as full 32-bit byte offsets.
    put32(0xC2, 0xD0);            // the sample's header
    put32(0xC6, 0x920);           // the pattern, behind the sample
    std::copy_n("IMPS", 4, m.begin() + 0xD0);
    m[0xD0 + 0x11] = 64, m[0xD0 + 0x12] = 1, m[0xD0 + 0x13] = 64, m[0xD0 + 0x2E] = 1;
    put32(0xD0 + 0x30, 2048);
    put32(0xD0 + 0x3C, 8363);
    put32(0xD0 + 0x48, 0x120);  // its data
    std::fill_n(m.begin() + 0x120, 2048, 0x40);
    put16(0x920, 68);  // C-5 with sample 1 on row 1, 63 empty rows
    put16(0x922, 64);
    m[0x928] = 0x81, m[0x929] = 0x03, m[0x92A] = 60, m[0x92B] = 1;
    return m;
}

TEST(KitCheckTest, AModuleCutInsideItsPatternsOrSamplesIsRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> module;
        std::size_t patternAt;
    } cases[] = {{"S3M", TinyS3m(), 0x8C0}, {"IT", TinyIt(), 0x920}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The trackers' own reader takes the whole module: one pattern and one sample.
        openmpt_module* module =
            openmpt_module_create_from_memory2(c.module.data(), c.module.size(), openmpt_log_func_silent,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // If the library refuses the module, the rest of the case would prove nothing.
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(openmpt_module_get_num_patterns(module), 1);
        EXPECT_EQ(openmpt_module_get_num_samples(module), 1);
        openmpt_module_destroy(module);
        // The whole module passes the layout check with no reason given.
        EXPECT_EQ(packer::CheckModule(c.module), "");
        const std::string cut = "it is cut short: ";
        const std::string whole = std::to_string(c.module.size());
        // 1500 falls inside the sample in both modules; patternAt + 4 falls inside the pattern's
        // header.
        for (const std::size_t size :
             {std::size_t{1500}, c.patternAt + 4}) {  // in the sample, in the pattern
            const std::vector<uint8_t> part(c.module.begin(), c.module.begin() + static_cast<long>(size));
            const std::string why = packer::CheckModule(part);
            // Only the prefix up to the size is compared, since the rest of the reason can differ
            // between the two cut points.
            EXPECT_EQ(why.substr(0, cut.size() + std::to_string(size).size()), cut + std::to_string(size))
                << why;
        }
        // One byte short of the whole, the reason also names the full length. The S3M is 0x8C0 +
        // 69 = 2309 bytes, so the cut gives 2308 and "byte 2309".
        EXPECT_EQ(packer::CheckModule(std::vector<uint8_t>(c.module.begin(), c.module.end() - 1)),
                  cut + std::to_string(c.module.size() - 1) +
                      " bytes, its patterns and samples go on to byte " + whole + " at least");
    }
}

// Every command line ends with a status and words: the help, a sound kit's check with what it checked,
// a folder that is no kit.
TEST(KitCheckTest, EveryCommandLineEndsWithAStatusAndAWord) {
    // The help and an empty line print usage, with statuses 0 and 2. A sound kit gives 0; a
    // missing folder, a file and an empty name give 1.
    const std::string tool = BuildDir + "/vaskkit";
    const struct {
        std::string arguments;
        int status;
        // Only the start of each output is compared.
        std::string output;  // its start
    } cases[] = {
        {"--help", 0, "usage: vaskkit check DIR\n"},
        {"", 2, "usage: vaskkit check DIR\n"},
        {"check " + SourceDir + "/kits/example", 0,
         SourceDir +
             "/kits/example: checked kit.toml, 9 pictures (3 positions, 22 answer fields) and drift.xm: no "
             "fault\n"},
        {"check /nonexistent/kit", 1,
         "/nonexistent/kit: no such folder\n/nonexistent/kit: 1 fault: nothing would be built\n"},
        {"check " + SourceDir + "/kits/example/kit.toml", 1,
         SourceDir + "/kits/example/kit.toml is a file, not a kit folder\n"},
        {"check ''", 1, "vaskkit: no kit folder named\nvaskkit: 1 fault: nothing would be built\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = Shell(tool + " " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.substr(0, c.output.size()), c.output);
    }
}

// The package in a fresh folder with key 1 (the Sound Blaster, on SDL's silent output), headless.
// The launcher swaps to the interview through the user's shell, so one is named as a login would.
Outcome RunPackage(const fs::path& package, const fs::path& dir, const std::string& keys,
                   const std::string& snapshots = "") {
    // The run folder is made first and is the command's working folder, so the application file
    // lands in it.
    fs::create_directories(dir);
    return Shell("cd " + dir.string() +
                 " && echo 1 | env SHELL=/bin/sh SDL_AUDIODRIVER=dummy VASK_DISPLAY=headless VASK_KEYS=" +
                 keys + (snapshots.empty() ? "" : " VASK_SNAPSHOTS=" + snapshots) + " " + package.string());
}

TEST(KitBuildTest, TheDefaultKitMakesTheDefaultPackage) {
    Scratch scratch;
    const Outcome run = VaskkitBuild(SourceDir + "/kits/vask", scratch.path / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    // The package built from the default kit must equal vaskapp byte for byte.
    EXPECT_EQ(ReadText(scratch.path / "out" / "vask"), ReadText(BuildDir + "/vaskapp"));
    const Outcome interview = RunPackage(scratch.path / "out" / "vask", scratch.path / "run",
                                         SourceDir + "/tests/data/e2e/full.keys");
    EXPECT_EQ(interview.status, 1) << interview.output;
    EXPECT_EQ(ReadText(scratch.path / "run" / "NyxRay.APP"),
              ReadText(SourceDir + "/tests/data/e2e/full.app"));
}

// The snapshot texts of a headless run, in order.
std::vector<std::string> Snapshots(const fs::path& dir) {
    // directory_iterator gives no order, so the .txt paths are sorted by name, which the test
    // takes as the order of the run.
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const fs::path& f : files) texts.push_back(ReadText(f));
    return texts;
}

TEST(KitBuildTest, TheExampleKitRunsAWholeInterview) {
    Scratch scratch;
    const Outcome run = VaskkitBuild(SourceDir + "/kits/example", scratch.path / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path shots = scratch.path / "shots";
    fs::create_directories(shots);
    const std::string data = SourceDir + "/tests/data/kit/";
    const Outcome interview = RunPackage(scratch.path / "out" / "lumen", scratch.path / "run",
                                         data + "example.keys", shots.string());
    EXPECT_EQ(interview.status, 1) << interview.output;
    EXPECT_EQ(interview.output.find("Error"), std::string::npos) << interview.output;  // the XM played
    EXPECT_EQ(ReadText(scratch.path / "run" / "IrisVale.APP"), ReadText(data + "example.app"));
    // The menu with two positions applied for, as it last waited; the closing picture at the end.
    const std::vector<std::string> texts = Snapshots(shots);
    ASSERT_FALSE(texts.empty());
    // Searched from the end, so this is the last snapshot showing QUIT, the menu as it last
    // waited.
    const auto menu = std::find_if(texts.rbegin(), texts.rend(),
                                   [](const std::string& t) { return t.find("QUIT") != std::string::npos; });
    ASSERT_NE(menu, texts.rend());
    EXPECT_EQ(*menu, ReadText(data + "example_menu.txt"));
    EXPECT_EQ(texts.back(), ReadText(data + "example_closing.txt"));
    // The page beside it: the kit as data, the group's submission address.
    EXPECT_EQ(ReadText(scratch.path / "out" / "web" / "config.json"),
              "{\n"
              "  \"title\": \"Lumen Drift Application Generator\",\n"
              "  \"submissionUrl\": \"https://lumen.example/apply\",\n"
              "  \"contact\": \"the Lumen Drift staff at staff@lumen.example\",\n"
              "  \"sourceUrl\": \"https://lumen.example/generator-source.tar.gz\",\n"
              "  \"musicCredit\": \"Drift by quill of Lumen Drift\"\n"
              "}\n");
}

TEST(KitBuildTest, ADamagedKitRefusesToStartWithOneLine) {
    Scratch scratch;
    ASSERT_EQ(VaskkitBuild(SourceDir + "/kits/example", scratch.path / "out").status, 0);
    const std::string good = ReadText(scratch.path / "out" / "lumen");
    // The kit and its footer end the child program, in front of the separator and the music.
    const formats::PayloadHeader header =
        formats::DecodePayloadHeader(reinterpret_cast<const uint8_t*>(good.data()) + formats::PayloadOffset);
    const std::size_t childEnd = formats::PayloadOffset + formats::PayloadHeaderBytes + header.childLength;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* why;
    } cases[] = {
        {"a byte changed", [&](std::string& p) { p[childEnd - 100] ^= 0x40; }, "its checksum is wrong"},
        {"the size too large", [&](std::string& p) { p[childEnd - 6] = 0x7F; }, "its size is wrong"},
        {"its start moved", [&](std::string& p) { p[childEnd - 8] = static_cast<char>(p[childEnd - 8] - 1); },
         "it is no kit"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = good;
        c.damage(damaged);
        const fs::path package = scratch.path / "damaged";
        WriteText(package, damaged);
        // WriteText makes no executable file, so owner permissions are set for the shell to run
        // it.
        fs::permissions(package, fs::perms::owner_all);
        // A new run folder per case, so is_empty shows this damaged package wrote nothing.
        const fs::path dir = scratch.path / ("run" + std::to_string(++n));
        const Outcome run = RunPackage(package, dir, SourceDir + "/tests/data/kit/example.keys");
        // The reason in parentheses must match the damage: a changed byte, an oversized length or
        // a moved start.
        EXPECT_NE(run.output.find(std::string("\nappgen: the group's kit in this program is damaged (") +
                                  c.why + "); build it again with vaskkit\n"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

}  // namespace
