// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/artc/sauce.h"

#include <cstring>

namespace artc {

namespace {

constexpr std::size_t CommentLineSize = 64;

std::string Field(const uint8_t* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void PutField(std::vector<uint8_t>& out, const std::string& text, std::size_t n, uint8_t pad) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : pad);
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

bool ReadSauce(const std::vector<uint8_t>& bytes, Sauce& sauce) {
    if (bytes.size() < SauceSize) return false;
    const uint8_t* r = bytes.data() + bytes.size() - SauceSize;
    if (std::memcmp(r, "SAUCE00", 7) != 0) return false;
    sauce.title = Field(r + 7, 35);
    sauce.author = Field(r + 42, 20);
    sauce.group = Field(r + 62, 20);
    sauce.date = Field(r + 82, 8);
    sauce.fileSize = static_cast<uint32_t>(r[90] | (r[91] << 8) | (r[92] << 16) | (uint32_t{r[93]} << 24));
    sauce.dataType = r[94];
    sauce.fileType = r[95];
    sauce.tInfo1 = U16(r + 96);
    sauce.tInfo2 = U16(r + 98);
    sauce.comments = r[104];
    sauce.tFlags = r[105];
    sauce.tInfoS = Field(r + 106, 22);
    sauce.recordOffset = bytes.size() - SauceSize;
    const std::size_t commentBlock = 5 + CommentLineSize * sauce.comments;
    if (sauce.comments > 0 && sauce.recordOffset >= commentBlock &&
        std::memcmp(bytes.data() + sauce.recordOffset - commentBlock, "COMNT", 5) == 0)
        sauce.recordOffset -= commentBlock;
    return true;
}

std::vector<uint8_t> WriteSauce(const Sauce& sauce) {
    std::vector<uint8_t> out;
    PutField(out, "SAUCE00", 7, ' ');
    PutField(out, sauce.title, 35, ' ');
    PutField(out, sauce.author, 20, ' ');
    PutField(out, sauce.group, 20, ' ');
    PutField(out, sauce.date, 8, ' ');
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(sauce.fileSize >> (8 * i)));
    out.push_back(sauce.dataType);
    out.push_back(sauce.fileType);
    PutU16(out, sauce.tInfo1);
    PutU16(out, sauce.tInfo2);
    PutU16(out, 0);
    PutU16(out, 0);
    out.push_back(sauce.comments);
    out.push_back(sauce.tFlags);
    PutField(out, sauce.tInfoS, 22, '\0');
    return out;
}

}  // namespace artc
