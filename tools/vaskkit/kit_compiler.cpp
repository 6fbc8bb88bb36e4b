// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/vaskkit/kit_compiler.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "formats/kit_layout.h"
#include "formats/mod_header.h"
#include "platform/cp437.h"
#include "tools/artc/ansi_art.h"
#include "tools/packer/pack.h"
#include "tools/vaskkit/favicon.h"
#include "tools/vaskkit/openmpt_library.h"

namespace vaskkit {

namespace {

namespace fs = std::filesystem;

constexpr const char* SettingsName = "kit.toml";
constexpr int Columns = 80;
constexpr int PageTopRow = 14;
constexpr int PageRoom = 10;  // rows 14-23
constexpr uint8_t FieldDot = 0xFA;
constexpr int NarrowWidth = 18, WideWidth = 20;
constexpr int MaxQuestionLength = 80;
// No picture or module of a package comes near this; a larger file is a mistake, not art.
constexpr std::uintmax_t MaxFileBytes = 16 << 20;

struct Picture {
    std::string file;
    artc::Picture art;
};

// When a picture is on the screen: the program's glyphs are loaded before the title and stay until
// the closing picture; colour 1 is the menu bar's from the header on.
enum class Shown { Intro, Interview, Closing };

struct Field {
    int column, row, length;  // row on the screen, the page resting at row 14
};

class Compiler {
  public:
    Compiler(std::string directory, const OpenmptCalls* player)
        : dir_(std::move(directory)), player_(player) {}

    std::vector<std::string> Run(CompiledKit& out);

  private:
    std::string dir_;
    const OpenmptCalls* player_;  // null without libopenmpt: the music is then checked by its layout alone
    std::string musicNote_;
    std::vector<std::string> faults_;
    std::vector<uint8_t> body_;

    void Fault(const std::string& file, int line, int column, const std::string& what) {
        faults_.push_back(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
    }
    void Fault(const toml::node& at, const std::string& what) {
        // The whole file (the root table) has no place of its own: its first line.
        Fault(SettingsName, std::max(1, static_cast<int>(at.source().begin.line)),
              std::max(1, static_cast<int>(at.source().begin.column)), what);
    }

    // Keys a table may have; any other is a fault (a typing error would otherwise go unseen).
    void OnlyKeys(const toml::table& table, std::initializer_list<const char*> keys,
                  const std::string& where) {
        for (const auto& [key, value] : table) {
            bool known = false;
            for (const char* k : keys) known = known || key.str() == k;
            if (!known)
                Fault(value,
                      "unknown key '" + std::string(key.str()) + "'" + (where.empty() ? "" : " in " + where));
        }
    }
    const toml::table* OptionalTable(const toml::table& parent, const char* key) {
        const toml::node* node = parent.get(key);
        if (node && !node->is_table())
            return Fault(*node, std::string("[") + key + "] must be a table"), nullptr;
        return node ? node->as_table() : nullptr;
    }
    const toml::table* Table(const toml::table& parent, const char* key, const toml::node& at) {
        const toml::node* node = parent.get(key);
        if (!node) return Fault(at, std::string("missing table [") + key + "]"), nullptr;
        if (!node->is_table()) return Fault(*node, std::string("[") + key + "] must be a table"), nullptr;
        return node->as_table();
    }
    // A text of at most `limit` characters in code page 437 (written as the page shows it: ASCII;
    // other characters as \xNN are not TOML, so only ASCII is taken).
    std::optional<std::string> String(const toml::table& table, const char* key, int limit, bool required,
                                      const std::string& where) {
        const toml::node* node = table.get(key);
        if (!node) {
            if (required) Fault(table, "missing key '" + std::string(key) + "' in " + where);
            return std::nullopt;
        }
        return Text(*node, key, limit);
    }
    std::optional<std::string> Text(const toml::node& node, const std::string& what, int limit) {
        const auto* s = node.as_string();
        if (!s) return Fault(node, what + " must be a text"), std::nullopt;
        const std::string& value = s->get();
        for (unsigned char c : value)
            if (c < 32 || c > 126)
                return Fault(node, what + " holds a character outside printable ASCII"), std::nullopt;
        if (static_cast<int>(value.size()) > limit)
            return Fault(node, what + " has " + std::to_string(value.size()) + " characters, at most " +
                                   std::to_string(limit) + " fit"),
                   std::nullopt;
        return value;
    }
    std::vector<std::string> Lines(const toml::table& table, const char* key, int most, int limit,
                                   const std::string& where) {
        std::vector<std::string> lines;
        const toml::node* node = table.get(key);
        if (!node) return lines;
        const toml::array* array = node->as_array();
        if (!array) return Fault(*node, where + " must be a list of texts"), lines;
        if (static_cast<int>(array->size()) > most)
            Fault(*node, where + " has " + std::to_string(array->size()) + " lines, at most " +
                             std::to_string(most));
        for (const toml::node& line : *array)
            if (auto text = Text(line, "a line of " + where, limit)) lines.push_back(*text);
        return lines;
    }

    // A file of the kit named at `at`, whole; a fault names what is wrong with the name or the file.
    std::optional<std::vector<uint8_t>> ReadKitFile(const toml::node& at, const std::string& file) {
        if (file.empty()) return Fault(at, "the file name is empty"), std::nullopt;
        const fs::path path = fs::path(dir_) / file;
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (!fs::exists(status)) {
            std::string near;
            for (const fs::directory_entry& e : fs::directory_iterator(path.parent_path(), error)) {
                const std::string name = e.path().filename().string();
                if (name.size() == path.filename().string().size() &&
                    std::equal(
                        name.begin(), name.end(), path.filename().string().begin(),
                        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
                    near = name;
            }
            return Fault(at, file + ": no such file" + (near.empty() ? "" : "; did you mean " + near + "?")),
                   std::nullopt;
        }
        if (fs::is_directory(status)) return Fault(at, file + " is a folder, not a file"), std::nullopt;
        if (!fs::is_regular_file(status)) return Fault(at, file + " is not a plain file"), std::nullopt;
        if (const auto size = fs::file_size(path, error); !error && size > MaxFileBytes)
            return Fault(at, file + " has " + std::to_string(size) + " bytes, more than a kit's file may (" +
                                 std::to_string(MaxFileBytes) + ")"),
                   std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fault(at, file + ": cannot read it (" + std::strerror(errno) + ")"), std::nullopt;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return Fault(at, file + ": cannot read it"), std::nullopt;
        return bytes;
    }

    std::optional<Picture> ReadPicture(const toml::table& table, const char* key, const std::string& where,
                                       int maxHeight, const char* room, Shown shown) {
        const auto file = String(table, key, 200, true, where);
        if (!file) return std::nullopt;
        const auto bytes = ReadKitFile(*table.get(key), *file);
        if (!bytes) return std::nullopt;
        Picture p{*file, {}};
        try {
            p.art = artc::CompileAnsiArt(*file, *bytes, 0);
        } catch (const artc::ArtError& e) {
            faults_.push_back(e.what());
            return std::nullopt;
        }
        if (p.art.height > maxHeight) {
            Fault(*file, 1, 1,
                  "the picture has " + std::to_string(p.art.height) + " rows, " + room + " has room for " +
                      std::to_string(maxHeight));
            return std::nullopt;
        }
        if (p.art.drawnRows < p.art.height)
            Fault(*file, p.art.drawnRows + 1, 1,
                  "the SAUCE record gives " + std::to_string(p.art.height) +
                      " lines, but the picture ends at row " + std::to_string(p.art.drawnRows) +
                      ": set its number of lines (height) to " + std::to_string(p.art.drawnRows) +
                      " in the editor's SAUCE settings");
        CheckCells(p, shown);
        return p;
    }

    // Cells that would not show as drawn: what the program does to colour 1, to the glyphs it replaces
    // and to the blink bit.
    void CheckCells(const Picture& p, Shown shown);

    // "(" then one or more 0xFA then ")", row by row; a field may not touch the frame.
    std::vector<Field> FindFields(const Picture& page) {
        std::vector<Field> fields;
        for (int row = 1; row <= page.art.height; ++row)
            for (int column = 1; column < Columns; ++column) {
                if (page.art.At(column, row).character != '(' ||
                    page.art.At(column + 1, row).character != FieldDot)
                    continue;
                int end = column + 1;
                while (end <= Columns && page.art.At(end, row).character == FieldDot) ++end;
                if (end > Columns || page.art.At(end, row).character != ')') {
                    Fault(page.file, row, std::min(end, Columns),
                          "this answer field has no ')' after its " + std::to_string(end - column - 1) +
                              " dots: a field is '(', a dot (0xFA) for each character, then ')'");
                    column = end - 1;
                    continue;
                }
                if (row == 1 || row == page.art.height || column == 1 || end == Columns)
                    Fault(page.file, row, column + 1,
                          "an answer field lies on the page's frame, outside the page");
                else
                    fields.push_back({column + 1, PageTopRow + row - 1, end - column - 1});
                column = end;
            }
        return fields;
    }

    void PutU8(int v) { body_.push_back(static_cast<uint8_t>(v)); }
    void PutU16(int v) {
        PutU8(v & 0xFF);
        PutU8(v >> 8 & 0xFF);
    }
    void PutText(const std::string& s) {
        PutU8(static_cast<int>(s.size()));
        body_.insert(body_.end(), s.begin(), s.end());
    }
    void PutPicture(const Picture& p) {
        PutU16(p.art.width);
        PutU16(p.art.height);
        PutU16(p.art.width * p.art.height * 2);
        for (const artc::Cell& c : p.art.cells) {
            PutU8(c.character);
            PutU8(c.attribute);
        }
    }

    struct Page {
        Picture picture;
        std::vector<Field> fields;
        std::vector<std::string> wordings;
    };
    // A page with its answers' wordings, one per field found; an empty wording continues the field
    // above it (the next row, the same column and length).
    std::optional<Page> ReadPage(const toml::table& table, const std::string& where) {
        auto picture = ReadPicture(table, "page", where, PageRoom, "a page", Shown::Interview);
        const toml::node* node = table.get("answers");
        if (!node) Fault(table, "missing key 'answers' in " + where);
        if (!picture || !node) return std::nullopt;
        Page page{*picture, FindFields(*picture), {}};
        const toml::array* answers = node->as_array();
        if (!answers) return Fault(*node, "answers must be a list of texts"), std::nullopt;
        for (const toml::node& a : *answers)
            if (auto text = Text(a, "an answer's wording", MaxQuestionLength)) page.wordings.push_back(*text);
        if (page.wordings.size() != answers->size()) return std::nullopt;
        if (page.wordings.size() != page.fields.size()) {
            Fault(*node, std::to_string(page.wordings.size()) + " wordings for the " +
                             std::to_string(page.fields.size()) + " answer fields of " + picture->file);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < page.fields.size(); ++i) {
            if (!page.wordings[i].empty()) continue;
            const Field& f = page.fields[i];
            if (i == 0 || page.fields[i - 1].row + 1 != f.row || page.fields[i - 1].column != f.column ||
                page.fields[i - 1].length != f.length) {
                Fault((*answers)[i], "an empty wording continues the field above, but the field at row " +
                                         std::to_string(f.row - PageTopRow + 1) + ", column " +
                                         std::to_string(f.column) + " of " + picture->file +
                                         " is not right below one of the same column and length");
                return std::nullopt;
            }
        }
        return page;
    }

    void PutFields(const Page& page) {
        PutU8(static_cast<int>(page.fields.size()));
        for (std::size_t i = 0; i < page.fields.size(); ++i) {
            PutU8(page.fields[i].column);
            PutU8(page.fields[i].row);
            PutU8(page.fields[i].length);
            PutText(page.wordings[i]);
        }
    }

    bool ValidAddress(const std::string& kind, const std::string& address);
    void CheckMenuRoom(const Picture& menu, int positions);
    std::optional<std::vector<uint8_t>> ReadMusic(const toml::table& music, uint16_t& mask,
                                                  std::string& credit);
};

// Code page 437's line-drawing characters: a reserved glyph beside one was meant as a box's part.
bool LineDrawing(uint8_t c) {
    return c >= 0xB3 && c <= 0xDA;
}
bool Blank(uint8_t c) {
    return c == 0x00 || c == 0x20 || c == 0xFF;
}

constexpr uint8_t FirstReserved = 0xCE, LastReserved = 0xD8;
constexpr uint8_t EscCap[5] = {0xCF, 0xD0, 0xD1, 0xD2, 0xD3};

// The program's glyph in place of each reserved code, and a character of the same shape to draw.
struct Reserved {
    const char* shows;
    const char* draw;
};
constexpr Reserved ReservedGlyphs[] = {
    {"the mark of a position applied for (a face)", "0xC5 (┼)"},
    {"the left end of the ESC key cap", "0xCA (╩) or 0xC1 (┴)"},
    {"the E of the ESC key cap", "0xC1 (┴) or 0xCA (╩)"},
    {"the S of the ESC key cap", "0xCB (╦) or 0xC2 (┬)"},
    {"the C of the ESC key cap", "0xC2 (┬) or 0xCB (╦)"},
    {"the right end of the ESC key cap", "0xC8 (╚) or 0xC0 (└)"},
    {"the F10 key cap", "0xC0 (└) or 0xC8 (╚)"},
    {"a block with a curved lower right corner", "0xDA (┌) or 0xC9 (╔)"},
    {"a block with a curved upper right corner", "0xDA (┌) or 0xC9 (╔)"},
    {"a block with a curved upper left corner", "0xC5 (┼)"},
    {"a block with a curved lower left corner", "0xC5 (┼)"},
};

std::string Hex(uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

void Compiler::CheckCells(const Picture& p, Shown shown) {
    const artc::Picture& a = p.art;
    const auto inCap = [&](int column, int row) {
        for (int start = column - 4; start <= column; ++start) {
            if (start < 1 || start + 4 > a.width) continue;
            bool whole = true;
            for (int k = 0; k < 5; ++k) whole = whole && a.At(start + k, row).character == EscCap[k];
            if (whole) return true;
        }
        return false;
    };
    for (int row = 1; row <= a.height; ++row) {
        // Colour 1 and blinking cells in runs along the row: one fault for each run.
        std::string run;
        int runStart = 0;
        const auto flush = [&](int column) {
            if (!run.empty()) {
                const std::string columns = column - 1 > runStart ? " (columns " + std::to_string(runStart) +
                                                                        "-" + std::to_string(column - 1) + ")"
                                                                  : "";
                Fault(p.file, row, runStart, run + columns);
            }
            run.clear();
        };
        for (int column = 1; column <= a.width; ++column) {
            const artc::Cell c = a.At(column, row);
            const bool ink = !Blank(c.character), paper = c.character != 0xDB;
            std::string what;
            if (c.attribute & 0x80 && (ink || paper))
                what =
                    "a bright background (iCE colours) shows as a dark one that blinks: draw with the 8 "
                    "dark backgrounds only, iCE colours off";
            else if (shown == Shown::Interview &&
                     ((ink && (c.attribute & 0x0F) == 1) || (paper && (c.attribute >> 4 & 0x07) == 1)))
                what =
                    "blue (colour 1) shows in the menu bar's changing colour, not blue: the program "
                    "cycles it; draw with light blue (9) or another colour";
            if (what != run) {
                flush(column);
                run = what;
                runStart = column;
            }
        }
        flush(a.width + 1);

        if (shown == Shown::Closing) continue;
        for (int column = 1; column <= a.width; ++column) {
            const uint8_t c = a.At(column, row).character;
            if (c < FirstReserved || c > LastReserved || inCap(column, row)) continue;
            bool boxed = false;
            const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : around) {
                const int x = column + d[0], y = row + d[1];
                if (x < 1 || x > a.width || y < 1 || y > a.height || inCap(x, y)) continue;
                boxed = boxed || LineDrawing(a.At(x, y).character);
            }
            if (!boxed) continue;
            const Reserved& r = ReservedGlyphs[c - FirstReserved];
            Fault(p.file, row, column,
                  Hex(c) + " (" + std::string(platform::Cp437ToUtf8[c]) + ") shows as " + r.shows +
                      ": the program draws its own glyphs for 0xCE-0xD8; draw " + r.draw + " instead");
        }
    }
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Expand(std::string text, const std::string& name, const std::string& title) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{group}", name}, {"{title}", title}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The program writes the labels over the menu picture, rows 2 down, one for each position and QUIT:
// a frame or block drawn where a label goes is lost under it.
void Compiler::CheckMenuRoom(const Picture& menu, int positions) {
    const int entries = positions + 1, lastRow = entries + 1;
    if (menu.art.height < lastRow + 1) {
        Fault(menu.file, menu.art.height, 1,
              "the menu has " + std::to_string(menu.art.height) + " rows: its " + std::to_string(positions) +
                  " labels and QUIT go on rows 2-" + std::to_string(lastRow) + ", so the picture needs " +
                  std::to_string(lastRow + 1) + " rows to keep its frame below them");
        return;
    }
    for (int entry = 1; entry <= entries; ++entry) {
        const bool narrow = entry == 1 || entry == entries;
        const int first = narrow ? 33 : 32, last = narrow ? 50 : 51, row = entry + 1;
        for (int column = first; column <= last; ++column) {
            const uint8_t c = menu.art.At(column, row).character;
            if (c < 0xB0 || c > 0xDF) continue;
            Fault(menu.file, row, column,
                  "the label of " +
                      (entry == entries ? std::string("QUIT") : "position " + std::to_string(entry)) +
                      " is written over the " + Hex(c) + " (" + std::string(platform::Cp437ToUtf8[c]) +
                      ") drawn here: the labels take columns " + std::to_string(first) + "-" +
                      std::to_string(last) + " of rows 2-" + std::to_string(lastRow) +
                      "; draw the panel's frame around them");
            break;
        }
    }
}

bool Compiler::ValidAddress(const std::string& kind, const std::string& address) {
    if (kind == "phone") {
        int digits = 0;
        for (char c : address) {
            if (IsDigit(c))
                ++digits;
            else if (c != '.' && c != '-' && c != ' ' && c != '(' && c != ')' && c != '+' && c != '/')
                return false;
        }
        return digits >= 3;
    }
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '.' && c != '-')
            return false;
    }
    long port = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        if (!IsDigit(address[i]) || port > 65535) return false;
        port = port * 10 + (address[i] - '0');
    }
    return port >= 1 && port <= 65535;
}

std::optional<std::vector<uint8_t>> Compiler::ReadMusic(const toml::table& music, uint16_t& mask,
                                                        std::string& credit) {
    OnlyKeys(music, {"file", "devices", "credit"}, "[music]");
    if (auto c = String(music, "credit", 80, false, "[music]")) credit = *c;
    mask = 0x000F;
    if (const toml::node* devices = music.get("devices")) {
        const char* const names[4] = {"soundblaster", "speaker", "soundsource", "none"};
        mask = 0;
        const toml::array* list = devices->as_array();
        if (!list || list->empty()) Fault(*devices, "devices must be a list of one or more device names");
        if (list)
            for (const toml::node& d : *list) {
                const auto* s = d.as_string();
                int bit = -1;
                for (int i = 0; i < 4 && s; ++i)
                    if (s->get() == names[i]) bit = i;
                if (bit < 0)
                    Fault(d, "a device is one of \"soundblaster\", \"speaker\", \"soundsource\", \"none\"");
                else
                    mask = static_cast<uint16_t>(mask | 1 << bit);
            }
    }
    const auto file = String(music, "file", 200, true, "[music]");
    if (!file) return std::nullopt;
    auto bytes = ReadKitFile(*music.get("file"), *file);
    if (!bytes) return std::nullopt;
    // The package's own check first (a MOD exactly as the launcher reads it), then the player's.
    const auto refuse = [&](const std::string& why) {
        Fault(*file, 1, 1, "the music player cannot play it: " + why);
        return std::nullopt;
    };
    if (const std::string why = packer::CheckModule(*bytes); !why.empty()) return refuse(why);
    if (!player_) {
        musicNote_ = *file + ":1:1: " + OpenmptMissing;
        return bytes;
    }
    openmpt_module* module =
        player_->create_from_memory2(bytes->data(), bytes->size(), player_->log_func_silent, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
    if (!module) return refuse("libopenmpt does not read it");
    const double seconds = player_->get_duration_seconds(module);
    // Played through once, quietly and coarsely: a damaged pattern or order list ends it early.
    constexpr int32_t Rate = 8000;
    std::vector<int16_t> buffer(Rate);
    double played = 0;
    for (std::size_t n;
         played <= seconds + 1 && (n = player_->read_mono(module, Rate, buffer.size(), buffer.data())) > 0;)
        played += static_cast<double>(n) / Rate;
    player_->destroy(module);
    if (!(seconds > 0)) return refuse("it plays nothing");
    if (played + 1 < seconds) {
        char why[120];
        std::snprintf(why, sizeof why, "it stops after %.1f of its %.1f seconds", played, seconds);
        return refuse(why);
    }
    return bytes;
}

std::vector<std::string> Compiler::Run(CompiledKit& out) {
    std::error_code error;
    if (dir_.empty()) return {"vaskkit: no kit folder named"};
    if (!fs::exists(dir_, error)) return {dir_ + ": no such folder"};
    if (!fs::is_directory(dir_, error)) return {dir_ + " is a file, not a kit folder"};
    if (!fs::exists(fs::path(dir_) / SettingsName, error))
        return {std::string(SettingsName) + ":1:1: no such file in " + dir_};
    toml::table root;
    const auto settings = ReadKitFile(root, SettingsName);
    if (!settings) return faults_;
    try {
        root =
            toml::parse(std::string_view(reinterpret_cast<const char*>(settings->data()), settings->size()),
                        std::string_view(SettingsName));
    } catch (const toml::parse_error& e) {
        Fault(SettingsName, static_cast<int>(e.source().begin.line),
              static_cast<int>(e.source().begin.column), std::string(e.description()));
        return faults_;
    }
    OnlyKeys(root,
             {"group", "music", "art", "upload", "board", "closing", "credits", "general", "essay",
              "position", "web"},
             "");

    // The group's words.
    std::string name, title;
    if (const toml::table* group = Table(root, "group", root)) {
        OnlyKeys(*group, {"name", "title"}, "[group]");
        if (auto n = String(*group, "name", 30, true, "[group]")) {
            name = *n;
            bool plain = !name.empty();
            for (char c : name)
                plain = plain && (IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  c == '-' || c == '_');
            if (!plain)
                Fault(*group->get("name"), "the name names the package: letters, digits, '-' and '_' only");
        }
        if (auto t = String(*group, "title", 60, true, "[group]")) title = *t;
    }
    PutText(name);
    PutText(title);

    uint16_t mask = 0x000F;
    std::optional<std::vector<uint8_t>> music;
    if (const toml::table* m = Table(root, "music", root)) music = ReadMusic(*m, mask, out.musicCredit);
    PutU16(mask);

    // The upload list.
    std::string wording;
    if (const toml::table* upload = Table(root, "upload", root)) {
        OnlyKeys(*upload, {"wording"}, "[upload]");
        if (auto w = String(*upload, "wording", 80, true, "[upload]")) wording = *w;
    }
    PutText(wording);
    const toml::node* boardsNode = root.get("board");
    const toml::array* boards = boardsNode ? boardsNode->as_array() : nullptr;
    if (!boardsNode)
        Fault(root, "missing [[board]]: a kit names one to eight boards");
    else if (!boards || !boards->is_array_of_tables())
        Fault(*boardsNode, "board must be [[board]] tables");
    else if (boards->size() > formats::KitMaxBoards)
        Fault((*boards)[formats::KitMaxBoards], "more than 8 boards");
    const int boardCount = boards && boards->is_array_of_tables() ? static_cast<int>(boards->size()) : 0;
    PutU8(std::min(boardCount, formats::KitMaxBoards));
    for (int i = 0; i < boardCount && i < formats::KitMaxBoards; ++i) {
        const toml::table& b = *(*boards)[static_cast<std::size_t>(i)].as_table();
        OnlyKeys(b, {"name", "phone", "telnet"}, "[[board]]");
        const std::string where = "board " + std::to_string(i + 1);
        const auto boardName = String(b, "name", 40, true, where);
        const toml::node* phone = b.get("phone");
        const toml::node* telnet = b.get("telnet");
        std::string address;
        if ((phone != nullptr) == (telnet != nullptr))
            Fault(b, where + " needs one address: phone = \"...\" or telnet = \"host:port\"");
        else {
            const char* kind = phone ? "phone" : "telnet";
            if (auto a = Text(phone ? *phone : *telnet, kind, 40)) {
                address = *a;
                if (!ValidAddress(kind, address))
                    Fault(phone ? *phone : *telnet,
                          phone ? "a phone number is digits with . - ( ) + / or blanks between"
                                : "a telnet address is host:port (port 1-65535)");
            }
        }
        PutText(boardName.value_or(""));
        PutText(address);
    }

    // Credits and the closing lines.
    std::vector<std::string> credits, screen, closing;
    if (const toml::table* c = OptionalTable(root, "credits")) {
        OnlyKeys(*c, {"file", "screen"}, "[credits]");
        credits = Lines(*c, "file", formats::KitMaxCreditLines, 80, "the file's credits");
        screen = Lines(*c, "screen", formats::KitMaxScreenCredits, 160, "the credits screen");
    }
    PutU8(static_cast<int>(std::min<std::size_t>(credits.size(), formats::KitMaxCreditLines)));
    for (std::size_t i = 0; i < credits.size() && i < formats::KitMaxCreditLines; ++i)
        PutText(Expand(credits[i], name, title).substr(0, 80));
    PutU8(static_cast<int>(std::min<std::size_t>(screen.size(), formats::KitMaxScreenCredits)));
    for (std::size_t i = 0; i < screen.size() && i < formats::KitMaxScreenCredits; ++i)
        PutText(Expand(screen[i], name, title).substr(0, 160));
    if (const toml::table* t = OptionalTable(root, "closing")) {
        OnlyKeys(*t, {"lines"}, "[closing]");
        closing = Lines(*t, "lines", formats::KitMaxClosingLines, Columns - 3, "the closing lines");
    }
    PutU8(static_cast<int>(std::min<std::size_t>(closing.size(), formats::KitMaxClosingLines)));
    for (std::size_t i = 0; i < closing.size() && i < formats::KitMaxClosingLines; ++i) PutText(closing[i]);

    // The pictures, one after the other in the order of the catalogue: title, header, menu, the
    // positions' pages, general information, essay, closing.
    std::vector<std::optional<Picture>> fixed(4);
    if (const toml::table* art = Table(root, "art", root)) {
        OnlyKeys(*art, {"title", "header", "menu", "closing"}, "[art]");
        const struct {
            const char* key;
            int room;
            const char* what;
            Shown shown;
        } pictures[] = {{"title", 19, "the title", Shown::Intro},
                        {"header", 12, "the header", Shown::Interview},
                        {"menu", PageRoom, "the menu", Shown::Interview},
                        {"closing", 25, "the closing picture", Shown::Closing}};
        for (int i = 0; i < 4; ++i)
            fixed[i] = ReadPicture(*art, pictures[i].key, "[art]", pictures[i].room, pictures[i].what,
                                   pictures[i].shown);
    }

    int questions = 0;
    const toml::node* positionsNode = root.get("position");
    const toml::array* positions = positionsNode ? positionsNode->as_array() : nullptr;
    if (!positionsNode)
        Fault(root, "missing [[position]]: a kit has one to seven positions");
    else if (!positions || !positions->is_array_of_tables())
        Fault(*positionsNode, "position must be [[position]] tables");
    else if (positions->size() > formats::KitMaxPositions)
        Fault((*positions)[formats::KitMaxPositions], "more than 7 positions");
    const int positionCount = positions && positions->is_array_of_tables()
                                  ? std::min<int>(static_cast<int>(positions->size()), 7)
                                  : 0;
    std::vector<std::string> labels;
    std::vector<std::optional<Page>> pages;
    for (int i = 0; i < positionCount; ++i) {
        const toml::table& t = *(*positions)[static_cast<std::size_t>(i)].as_table();
        const std::string where = "position " + std::to_string(i + 1);
        OnlyKeys(t, {"label", "page", "answers"}, where);
        // The first entry and QUIT, the last, are narrower: the panel's corners stay free.
        const int width = i == 0 ? NarrowWidth : WideWidth;
        std::string label;
        if (auto l = String(t, "label", 30, true, where)) {
            label = *l;
            if (static_cast<int>(label.size()) > width - 4)
                Fault(*t.get("label"), "the label has " + std::to_string(label.size()) +
                                           " characters, this menu entry has room for " +
                                           std::to_string(width - 4));
            else if (label.empty())
                Fault(*t.get("label"), "the label is empty");
        }
        labels.push_back(CentredLabel(label, width));
        pages.push_back(ReadPage(t, where));
        if (pages.back() && pages.back()->fields.empty())
            Fault(pages.back()->picture.file, 1, 1, "the page has no answer field");
    }
    for (const char* key : {"general", "essay"}) {
        const toml::table* t = Table(root, key, root);
        pages.emplace_back();
        if (!t) continue;
        const std::string where = std::string("[") + key + "]";
        OnlyKeys(*t, {"page", "answers"}, where);
        pages.back() = ReadPage(*t, where);
        if (pages.back() && pages.back()->fields.empty())
            Fault(pages.back()->picture.file, 1, 1,
                  std::string(key) == "general" ? "the page has no answer field for the handle"
                                                : "the page has no answer field");
    }
    if (fixed[2] && positionCount > 0) CheckMenuRoom(*fixed[2], positionCount);
    for (const auto& page : pages)
        if (page) questions += static_cast<int>(page->fields.size());
    if (faults_.empty()) {
        PutU8(positionCount);
        for (int i = 0; i < 3; ++i) PutPicture(*fixed[i]);
        for (const auto& page : pages) PutPicture(page->picture);
        PutPicture(*fixed[3]);
        for (const std::string& label : labels) PutText(label);
        for (const auto& page : pages) PutFields(*page);
    }
    if (questions > formats::KitMaxQuestions)
        Fault(root, "the pages have " + std::to_string(questions) + " answer fields, at most " +
                        std::to_string(formats::KitMaxQuestions));

    const toml::table* web = OptionalTable(root, "web");
    std::string iconFile;
    if (web) {
        OnlyKeys(*web, {"submission", "contact", "source", "icon"}, "[web]");
        for (const auto& [key, value] :
             {std::pair<const char*, std::string*>{"submission", &out.submissionUrl},
              {"source", &out.sourceUrl}})
            if (auto url = String(*web, key, 200, false, "[web]")) {
                if (url->rfind("https://", 0) != 0 && url->rfind("http://", 0) != 0)
                    Fault(*web->get(key),
                          std::string("the ") + key + " address is an http:// or https:// address");
                *value = *url;
            }
        if (auto contact = String(*web, "contact", 80, false, "[web]")) out.contact = *contact;
        if (auto icon = String(*web, "icon", 200, false, "[web]")) iconFile = *icon;
    }
    // The icon: a picture of the kit drawn small, or an image file as it is; else the header's.
    const std::string extension = fs::path(iconFile).extension().string();
    if (iconFile.empty() && fixed[1]) {
        out.icon = Bytes(FaviconSvg(fixed[1]->art));
    } else if (!iconFile.empty()) {
        const toml::node& at = *web->get("icon");
        if (const auto bytes = ReadKitFile(at, iconFile)) {
            if (extension == ".ans") {
                try {
                    out.icon = Bytes(FaviconSvg(artc::CompileAnsiArt(iconFile, *bytes, 0)));
                } catch (const artc::ArtError& e) {
                    faults_.push_back(e.what());
                }
            } else if (extension == ".svg" || extension == ".png" || extension == ".ico") {
                out.icon = *bytes;
            } else {
                Fault(at, "the icon is a picture of the kit (.ans) or an image (.svg, .png, .ico)");
            }
        }
    }
    out.iconName = "favicon" + (extension == ".png" || extension == ".ico" ? extension : std::string(".svg"));

    if (!faults_.empty()) return faults_;
    out.name = name;
    out.title = title;
    out.positions = positionCount;
    out.fields = questions;
    out.pictures = 4 + static_cast<int>(pages.size());
    out.musicFile = root["music"]["file"].value_or(std::string());
    out.musicNote = musicNote_;
    out.music = std::move(*music);
    out.deviceMask = mask;
    out.blob.assign(formats::KitMagic, formats::KitMagic + sizeof formats::KitMagic);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.blob.push_back(static_cast<uint8_t>(v >> 8 * i));
    };
    out.blob.push_back(formats::KitVersion & 0xFF);
    out.blob.push_back(formats::KitVersion >> 8);
    out.blob.push_back(0);
    out.blob.push_back(0);
    put32(static_cast<uint32_t>(body_.size()));
    put32(formats::KitChecksum(body_.data(), body_.size()));
    out.blob.insert(out.blob.end(), body_.begin(), body_.end());
    if (out.blob.size() > formats::KitMaxBytes)
        return {std::string(SettingsName) + ":1:1: the kit compiles to " + std::to_string(out.blob.size()) +
                " bytes, at most " + std::to_string(formats::KitMaxBytes)};
    return {};
}

}  // namespace

std::string CentredLabel(const std::string& label, int width) {
    const int left = (width - static_cast<int>(label.size())) / 2;
    if (left < 0) return label.substr(0, static_cast<std::size_t>(width));
    std::string centred(static_cast<std::size_t>(left), ' ');
    centred += label;
    centred.resize(static_cast<std::size_t>(width), ' ');
    return centred;
}

std::optional<FaultPlace> PlaceOfFault(const std::string& directory, const std::string& fault,
                                       const std::string& shown) {
    // "file:row:column: what"
    const std::size_t end = fault.find(": ");
    const std::size_t second = fault.rfind(':', end - 1), first = fault.rfind(':', second - 1);
    if (end == std::string::npos || first == std::string::npos || first == 0) return std::nullopt;
    const std::string file = fault.substr(0, first);
    int row = 0, column = 0;
    if (std::sscanf(fault.c_str() + first, ":%d:%d: ", &row, &column) != 2 || file == SettingsName)
        return std::nullopt;
    toml::table root;
    try {
        root = toml::parse_file((fs::path(directory) / SettingsName).string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The pages each picture is drawn on, and the screen row of its first row there.
    struct Use {
        std::string page;
        int top;
    };
    std::vector<std::pair<std::optional<std::string>, Use>> uses = {
        {root["art"]["title"].value<std::string>(), {"title", 7}},
        {root["art"]["menu"].value<std::string>(), {"menu", PageTopRow}},
        {root["art"]["closing"].value<std::string>(), {"closing", 1}},
        {root["general"]["page"].value<std::string>(), {"general", PageTopRow}},
        {root["essay"]["page"].value<std::string>(), {"essay", PageTopRow}},
    };
    if (const toml::array* positions = root["position"].as_array())
        for (std::size_t i = 0; i < positions->size(); ++i)
            uses.push_back({root["position"][i]["page"].value<std::string>(),
                            {"position " + std::to_string(i + 1), PageTopRow}});
    // The header is above every question page and the menu: the page shown when it is one of them.
    const bool underHeader =
        shown == "general" || shown == "essay" || shown == "menu" || shown.rfind("position ", 0) == 0;
    uses.push_back({root["art"]["header"].value<std::string>(), {underHeader ? shown : "general", 1}});
    std::optional<FaultPlace> place;
    for (const auto& [name, use] : uses) {
        if (name != file || row + use.top - 1 > 25) continue;
        if (!place || use.page == shown) place = FaultPlace{use.page, row + use.top - 1, column};
    }
    return place;
}

std::vector<std::string> CompileKit(const std::string& directory, CompiledKit& out) {
    return CompileKit(directory, out, LoadOpenmpt());
}

std::vector<std::string> CompileKit(const std::string& directory, CompiledKit& out,
                                    const OpenmptCalls* player) {
    try {
        Compiler compiler(directory, player);
        return compiler.Run(out);
    } catch (const std::exception& e) {
        return {directory + ": cannot read the kit: " + e.what()};
    }
}

}  // namespace vaskkit
