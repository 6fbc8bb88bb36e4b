// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/artc/ansi_art.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace artc {

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr uint8_t EndOfFile = 0x1A;
constexpr int MaxParameter = 9999;

// ANSI numbers its colours red, green, blue by bits 0-2; the PC by blue, green, red.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

[[noreturn]] void FailAt(const std::string& name, const std::vector<uint8_t>& bytes, std::size_t at,
                         const std::string& what) {
    int line = 1, column = 1;
    for (std::size_t k = 0; k < at && k < bytes.size(); ++k) {
        if (bytes[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw ArtError(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
}

class Interpreter {
  public:
    Interpreter(const std::string& name, const std::vector<uint8_t>& bytes, std::size_t end, int height)
        : name_(name), bytes_(bytes), end_(end), height_(height) {
        cells_.assign(static_cast<std::size_t>(ArtWidth) * static_cast<std::size_t>(height),
                      Cell{UnwrittenCharacter, UnwrittenAttribute});
    }

    std::vector<Cell> Run() {
        std::size_t i = 0;
        while (i < end_) {
            const uint8_t b = bytes_[i];
            if (b == EndOfFile) break;
            if (b == '\r') {
                x_ = 0;
            } else if (b == '\n') {
                x_ = 0;
                ++y_;
            } else if (b == Esc) {
                i = Sequence(i);
                continue;
            } else if (b < 0x20) {
                Fail(i, "control byte " + Hex(b) + " is not supported");
            } else {
                Put(i, b);
            }
            ++i;
        }
        return std::move(cells_);
    }

  private:
    [[noreturn]] void Fail(std::size_t at, const std::string& what) const { FailAt(name_, bytes_, at, what); }

    static std::string Hex(uint8_t b) {
        char s[8];
        std::snprintf(s, sizeof s, "0x%02X", b);
        return s;
    }

    uint8_t Attribute() const { return PcAttribute(fg_, bg_, bold_, blink_, reverse_); }

    void Put(std::size_t at, uint8_t character) {
        if (y_ >= height_)
            Fail(at, "character on row " + std::to_string(y_ + 1) + " lies below the picture's " +
                         std::to_string(height_) + " lines (SAUCE TInfo2)");
        cells_[static_cast<std::size_t>(y_) * ArtWidth + static_cast<std::size_t>(x_)] =
            Cell{character, Attribute()};
        if (++x_ == ArtWidth) {  // wraps at once, as the editors save full rows without a line break
            x_ = 0;
            ++y_;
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
        if (i >= end_ || bytes_[i] != '[') Fail(start, "escape not followed by '[' is not supported");
        ++i;
        std::vector<int> params;
        int value = -1;  // -1: parameter left empty
        for (;; ++i) {
            if (i >= end_ || bytes_[i] == EndOfFile) Fail(start, "unterminated control sequence");
            const uint8_t b = bytes_[i];
            if (b >= '0' && b <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (b - '0');
                if (value > MaxParameter) Fail(i, "control sequence parameter too large");
            } else if (b == ';') {
                params.push_back(value);
                value = -1;
            } else if (b >= 0x40 && b <= 0x7E) {
                break;
            } else {
                Fail(i, "byte " + Hex(b) + " in a control sequence is not supported");
            }
        }
        if (value >= 0 || !params.empty()) params.push_back(value);
        Apply(start, static_cast<char>(bytes_[i]), params);
        return i + 1;
    }

    static int Param(const std::vector<int>& params, std::size_t k, int fallback) {
        return k < params.size() && params[k] > 0 ? params[k] : fallback;
    }

    void Apply(std::size_t at, char final, const std::vector<int>& params) {
        switch (final) {
            case 'm':
                Graphics(at, params);
                break;
            case 'H':
            case 'f': {
                const int row = Param(params, 0, 1), column = Param(params, 1, 1);
                if (column > ArtWidth) Fail(at, "cursor column " + std::to_string(column) + " outside 1-80");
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
                EraseDisplay(at, params.empty() ? 0 : params[0]);
                break;
            case 'K':
                EraseLine(at, params.empty() ? 0 : params[0]);
                break;
            default:
                Fail(at, std::string("control sequence ending in '") + final + "' is not supported");
        }
    }

    void EraseDisplay(std::size_t at, int mode) {
        const int here = y_ * ArtWidth + x_;
        if (mode <= 0) {
            Erase(here, ArtWidth * height_ - 1);
        } else if (mode == 1) {
            Erase(0, here);
        } else if (mode == 2) {
            Erase(0, ArtWidth * height_ - 1);
            x_ = y_ = 0;  // ANSI.SYS homes the cursor after clearing
        } else {
            Fail(at, "erase mode " + std::to_string(mode) + " is not supported");
        }
    }

    void EraseLine(std::size_t at, int mode) {
        const int start = y_ * ArtWidth, here = start + x_;
        if (mode <= 0) {
            Erase(here, start + ArtWidth - 1);
        } else if (mode == 1) {
            Erase(start, here);
        } else if (mode == 2) {
            Erase(start, start + ArtWidth - 1);
        } else {
            Fail(at, "erase mode " + std::to_string(mode) + " is not supported");
        }
    }

    void Graphics(std::size_t at, const std::vector<int>& params) {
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
                Fail(at, "graphics parameter " + std::to_string(p) + " is not supported");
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
    std::vector<Cell> cells_;
    int x_ = 0, y_ = 0, savedX_ = 0, savedY_ = 0;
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
    if (!ReadSauce(bytes, picture.sauce))
        FailAt(name, bytes, bytes.size(), "no SAUCE record at the end of the file");
    const Sauce& s = picture.sauce;
    const std::size_t at = s.recordOffset;
    if (s.dataType != formats::SauceDataTypeCharacter || s.fileType != formats::SauceFileTypeAnsi)
        FailAt(name, bytes, at, "SAUCE DataType/FileType is not 1/1 (ANSi)");
    if (s.tInfo1 != ArtWidth)
        FailAt(name, bytes, at, "SAUCE TInfo1 gives " + std::to_string(s.tInfo1) + " columns, not 80");
    if (s.tInfo2 == 0) FailAt(name, bytes, at, "SAUCE TInfo2 gives no number of lines");
    if (expectedHeight > 0 && s.tInfo2 != expectedHeight)
        FailAt(name, bytes, at,
               "SAUCE TInfo2 gives " + std::to_string(s.tInfo2) + " lines, the image has " +
                   std::to_string(expectedHeight));
    picture.height = s.tInfo2;
    picture.cells = Interpreter(name, bytes, at, picture.height).Run();
    return picture;
}

Picture CompileAnsiArtFile(const std::string& path, int expectedHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ArtError(path + ":1:1: cannot open the file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CompileAnsiArt(path, bytes, expectedHeight);
}

}  // namespace artc
