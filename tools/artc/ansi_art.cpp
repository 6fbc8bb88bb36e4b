// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/artc/ansi_art.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/cp437.h"

namespace artc {

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr uint8_t EndOfFile = 0x1A;
constexpr int MaxParameter = 9999;

// ANSI numbers its colours red, green, blue by bits 0-2; the PC by blue, green, red.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Faults are named by the picture's row and column (where the pen was), as an editor shows them.
[[noreturn]] void FailAt(const std::string& name, int row, int column, const std::string& what) {
    throw ArtError(name + ":" + std::to_string(row) + ":" + std::to_string(column) + ": " + what);
}

// Rows a picture may reach while its height is not known (no usable SAUCE record).
constexpr int UnknownHeight = 1000;

// The first multi-byte sequence when every byte from 0x80 up belongs to well-formed UTF-8 (the file
// was saved as UTF-8, not CP437); npos otherwise. Its length goes to `length`.
std::size_t Utf8Start(const std::vector<uint8_t>& bytes, std::size_t end, std::size_t& length) {
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < end;) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = b >= 0xC2 && b <= 0xDF   ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        if (n == 0 || i + n > end) return std::string::npos;
        for (std::size_t k = 1; k < n; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return std::string::npos;
        if (first == std::string::npos) {
            first = i;
            length = n;
        }
        i += n;
    }
    return first;
}

// Terminal mode switches (ESC [ ? n h/l) that some editors write at the start; these change nothing
// that is drawn, the others are explained.
std::string PrivateModeFault(int mode, char final) {
    const std::string seq = "ESC[?" + std::to_string(mode) + final;
    if (mode == 33 && final == 'h')
        return seq +
               " turns on iCE colours (bright backgrounds), which the program shows as blinking "
               "text: save without iCE colours";
    if (mode == 7 && final == 'l')
        return seq + " turns line wrap off, but the program wraps after column 80: save without it";
    return seq + " is a terminal's mode switch, not part of a picture: save as plain ANSI without it";
}

class Interpreter {
  public:
    Interpreter(const std::string& name, const std::vector<uint8_t>& bytes, std::size_t end, int height,
                bool heightKnown)
        : name_(name), bytes_(bytes), end_(end), height_(height), heightKnown_(heightKnown) {
        cells_.assign(static_cast<std::size_t>(ArtWidth) * static_cast<std::size_t>(height),
                      Cell{UnwrittenCharacter, UnwrittenAttribute});
    }

    std::vector<Cell> Run() {
        std::size_t utf8Length = 0;
        const std::size_t utf8 = Utf8Start(bytes_, end_, utf8Length);
        std::size_t i = 0;
        while (i < end_) {
            const uint8_t b = bytes_[i];
            if (b == EndOfFile) break;
            if (i == utf8) Fail(Utf8Fault(i, utf8Length));
            if (b == '\r') {
                x_ = 0;
            } else if (b == '\n') {
                // A row of 80 characters has wrapped already: the line break that editors write
                // behind it ends that row, it adds none.
                if (!wrapped_) {
                    ++y_;
                    reached_ = std::max(reached_, y_ + 1);
                }
                x_ = 0;
                wrapped_ = false;
            } else if (b == Esc) {
                wrapped_ = false;
                i = Sequence(i);
                continue;
            } else if (b < 0x20) {
                Fail("control byte " + Hex(b) + " is not supported");
            } else {
                Put(b);
            }
            ++i;
        }
        return std::move(cells_);
    }

    int Row() const { return y_ + 1; }
    int Column() const { return x_ + 1; }
    int Reached() const { return reached_; }

  private:
    [[noreturn]] void Fail(const std::string& what) const { FailAt(name_, y_ + 1, x_ + 1, what); }

    std::string Utf8Fault(std::size_t at, std::size_t length) const {
        std::string hex, shown, meant(reinterpret_cast<const char*>(&bytes_[at]), length);
        for (std::size_t k = 0; k < length; ++k) {
            hex += (k ? " " : "") + Hex(bytes_[at + k]).substr(2);
            shown += platform::Cp437ToUtf8[bytes_[at + k]];
        }
        return "the file is UTF-8, not CP437: the bytes " + hex + " (" + meant + ") show as " + shown +
               ": save as CP437 (DOS) in the editor";
    }

    static std::string Hex(uint8_t b) {
        char s[8];
        std::snprintf(s, sizeof s, "0x%02X", b);
        return s;
    }

    uint8_t Attribute() const { return PcAttribute(fg_, bg_, bold_, blink_, reverse_); }

    void Put(uint8_t character) {
        if (y_ >= height_)
            Fail(heightKnown_ ? "this row is drawn, but the SAUCE record gives the picture " +
                                    std::to_string(height_) +
                                    " lines: set its number of lines (height) in the editor's SAUCE "
                                    "settings, or remove what lies below"
                              : "the picture is longer than " + std::to_string(height_) + " rows");
        cells_[static_cast<std::size_t>(y_) * ArtWidth + static_cast<std::size_t>(x_)] =
            Cell{character, Attribute()};
        reached_ = std::max(reached_, y_ + 1);
        wrapped_ = false;
        if (++x_ == ArtWidth) {  // wraps at once, as the editors save full rows without a line break
            x_ = 0;
            ++y_;
            wrapped_ = true;
        }
    }

    void Erase(int from, int to) {  // cell indices, inclusive, clipped to the picture
        const int last = std::min(to, ArtWidth * height_ - 1);
        for (int k = std::max(from, 0); k <= last; ++k)
            cells_[static_cast<std::size_t>(k)] = Cell{' ', Attribute()};
    }

    // Reads "ESC [ params final" from bytes_[start]; returns the index after it.
    std::size_t Sequence(std::size_t start) {
        std::size_t i = start + 1;
        if (i >= end_ || bytes_[i] != '[') Fail("escape not followed by '[' is not supported");
        ++i;
        const bool privateMode = i < end_ && bytes_[i] == '?';
        if (privateMode) ++i;
        std::vector<int> params;
        int value = -1;  // -1: parameter left empty
        for (;; ++i) {
            if (i >= end_ || bytes_[i] == EndOfFile) Fail("unterminated control sequence");
            const uint8_t b = bytes_[i];
            if (b >= '0' && b <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (b - '0');
                if (value > MaxParameter) Fail("control sequence parameter too large");
            } else if (b == ';') {
                params.push_back(value);
                value = -1;
            } else if (b >= 0x40 && b <= 0x7E) {
                break;
            } else {
                Fail("byte " + Hex(b) + " in a control sequence is not supported");
            }
        }
        if (value >= 0 || !params.empty()) params.push_back(value);
        const char final = static_cast<char>(bytes_[i]);
        if (privateMode) {
            const bool harmless = (final == 'h' && params.size() == 1 && params[0] == 7) ||
                                  ((final == 'h' || final == 'l') && params.size() == 1 && params[0] == 25);
            if (!harmless)
                Fail(final == 'h' || final == 'l' ? PrivateModeFault(params.empty() ? 0 : params[0], final)
                                                  : std::string("ESC[?...") + final +
                                                        " is a terminal's private sequence, not part of a "
                                                        "picture: save as plain ANSI without it");
            return i + 1;
        }
        Apply(final, params);
        return i + 1;
    }

    static int Param(const std::vector<int>& params, std::size_t k, int fallback) {
        return k < params.size() && params[k] > 0 ? params[k] : fallback;
    }

    void Apply(char final, const std::vector<int>& params) {
        switch (final) {
            case 'm':
                Graphics(params);
                break;
            case 'H':
            case 'f': {
                const int row = Param(params, 0, 1), column = Param(params, 1, 1);
                if (column > ArtWidth) Fail("cursor column " + std::to_string(column) + " outside 1-80");
                y_ = row - 1;
                x_ = column - 1;
                break;
            }
            case 'A':
                y_ = std::max(0, y_ - Param(params, 0, 1));
                break;
            case 'B':
                y_ += Param(params, 0, 1);
                break;
            case 'C':
                x_ = std::min(ArtWidth - 1, x_ + Param(params, 0, 1));
                break;
            case 'D':
                x_ = std::max(0, x_ - Param(params, 0, 1));
                break;
            case 's':
                savedX_ = x_;
                savedY_ = y_;
                break;
            case 'u':
                x_ = savedX_;
                y_ = savedY_;
                break;
            case 'J':
                EraseDisplay(params.empty() ? 0 : params[0]);
                break;
            case 'K':
                EraseLine(params.empty() ? 0 : params[0]);
                break;
            default:
                Fail(std::string("control sequence ending in '") + final + "' is not supported");
        }
    }

    void EraseDisplay(int mode) {
        const int here = y_ * ArtWidth + x_;
        if (mode <= 0) {
            Erase(here, ArtWidth * height_ - 1);
        } else if (mode == 1) {
            Erase(0, here);
        } else if (mode == 2) {
            Erase(0, ArtWidth * height_ - 1);
            x_ = y_ = 0;  // ANSI.SYS homes the cursor after clearing
        } else {
            Fail("erase mode " + std::to_string(mode) + " is not supported");
        }
    }

    void EraseLine(int mode) {
        const int start = y_ * ArtWidth, here = start + x_;
        if (mode <= 0) {
            Erase(here, start + ArtWidth - 1);
        } else if (mode == 1) {
            Erase(start, here);
        } else if (mode == 2) {
            Erase(start, start + ArtWidth - 1);
        } else {
            Fail("erase mode " + std::to_string(mode) + " is not supported");
        }
    }

    void Graphics(const std::vector<int>& params) {
        if (params.empty()) {
            Reset();
            return;
        }
        for (int p : params) {
            if (p <= 0) {
                Reset();
            } else if (p == 1) {
                bold_ = true;
            } else if (p == 5) {
                blink_ = true;
            } else if (p == 7) {
                reverse_ = true;
            } else if (p == 22) {
                bold_ = false;
            } else if (p == 25) {
                blink_ = false;
            } else if (p == 27) {
                reverse_ = false;
            } else if (p >= 30 && p <= 37) {
                fg_ = p - 30;
            } else if (p >= 40 && p <= 47) {
                bg_ = p - 40;
            } else {
                Fail("graphics parameter " + std::to_string(p) + " is not supported");
            }
        }
    }

    void Reset() {
        fg_ = 7;
        bg_ = 0;
        bold_ = blink_ = reverse_ = false;
    }

    const std::string& name_;
    const std::vector<uint8_t>& bytes_;
    const std::size_t end_;
    const int height_;
    const bool heightKnown_;
    std::vector<Cell> cells_;
    int x_ = 0, y_ = 0, savedX_ = 0, savedY_ = 0;
    int reached_ = 0;       // rows drawn on or begun by a line break
    bool wrapped_ = false;  // the last character filled column 80
    int fg_ = 7, bg_ = 0;
    bool bold_ = false, blink_ = false, reverse_ = false;
};

}  // namespace

uint8_t PcAttribute(int foreground, int background, bool bold, bool blink, bool reverse) {
    uint8_t fg = PcColour[foreground & 7], bg = PcColour[background & 7];
    if (reverse) std::swap(fg, bg);
    return static_cast<uint8_t>((blink ? 0x80 : 0) | (bg << 4) | (bold ? 0x08 : 0) | fg);
}

Picture CompileAnsiArt(const std::string& name, const std::vector<uint8_t>& bytes, int expectedHeight) {
    Picture picture;
    const bool haveSauce = ReadSauce(bytes, picture.sauce);
    const Sauce& s = picture.sauce;
    const bool ansi =
        s.dataType == formats::SauceDataTypeCharacter && s.fileType == formats::SauceFileTypeAnsi;
    const bool known = haveSauce && ansi && s.tInfo1 == ArtWidth && s.tInfo2 > 0;
    // The picture is read first, so that a fault of the record is named where the drawing ends.
    Interpreter reader(name, bytes, haveSauce ? s.recordOffset : bytes.size(),
                       known ? s.tInfo2 : UnknownHeight, known);
    picture.cells = reader.Run();
    const auto fail = [&](const std::string& what) { FailAt(name, reader.Row(), reader.Column(), what); };
    const std::string settings = " in the editor's SAUCE settings";
    if (!haveSauce) fail("no SAUCE record at the end of the file: save the picture with SAUCE on");
    if (!ansi)
        fail("the SAUCE record says DataType/FileType " + std::to_string(s.dataType) + "/" +
             std::to_string(s.fileType) + ", not 1/1 (ANSi): save the picture as ANSI");
    if (s.tInfo1 != ArtWidth)
        fail("the SAUCE record gives " + std::to_string(s.tInfo1) + " columns: set the width to 80" +
             settings);
    if (s.tInfo2 == 0)
        fail("the SAUCE record gives no number of lines: set the height (" +
             std::to_string(reader.Reached()) + " lines)" + settings);
    if (expectedHeight > 0 && s.tInfo2 != expectedHeight)
        fail("the SAUCE record gives " + std::to_string(s.tInfo2) + " lines, the image has " +
             std::to_string(expectedHeight));
    picture.height = s.tInfo2;
    picture.drawnRows = reader.Reached();
    return picture;
}

Picture CompileAnsiArtFile(const std::string& path, int expectedHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ArtError(path + ":1:1: cannot open the file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CompileAnsiArt(path, bytes, expectedHeight);
}

}  // namespace artc
