// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/artc/sauce.h"

namespace artc {

namespace {

using namespace formats;

std::string Field(const uint8_t* record, SauceField field) {
    std::string s(reinterpret_cast<const char*>(record + field.offset), field.width);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void PutField(uint8_t* record, const std::string& text, SauceField field, uint8_t pad) {
    for (std::size_t i = 0; i < field.width; ++i)
        record[field.offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : pad;
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool ReadSauce(const std::vector<uint8_t>& bytes, Sauce& sauce) {
    if (!HasSauce(bytes.data(), bytes.size())) return false;
    const uint8_t* r = bytes.data() + bytes.size() - SauceBytes;
    sauce.title = Field(r, SauceTitle);
    sauce.author = Field(r, SauceAuthor);
    sauce.group = Field(r, SauceGroup);
    sauce.date = Field(r, SauceDate);
    const uint8_t* size = r + SauceFileSizeAt;
    sauce.fileSize =
        static_cast<uint32_t>(size[0] | (size[1] << 8) | (size[2] << 16) | (uint32_t{size[3]} << 24));
    sauce.dataType = r[SauceDataTypeAt];
    sauce.fileType = r[SauceFileTypeAt];
    sauce.tInfo1 = U16(r + SauceTInfo1At);
    sauce.tInfo2 = U16(r + SauceTInfo2At);
    sauce.comments = r[SauceCommentsAt];
    sauce.tFlags = r[SauceTFlagsAt];
    sauce.tInfoS = Field(r, SauceTInfoS);
    sauce.recordOffset = SauceStart(bytes.data(), bytes.size());
    return true;
}

std::vector<uint8_t> WriteSauce(const Sauce& sauce) {
    std::vector<uint8_t> out(SauceBytes, 0);
    uint8_t* r = out.data();
    PutField(r, SauceId, {0, SauceIdBytes}, ' ');
    PutField(r, sauce.title, SauceTitle, ' ');
    PutField(r, sauce.author, SauceAuthor, ' ');
    PutField(r, sauce.group, SauceGroup, ' ');
    PutField(r, sauce.date, SauceDate, ' ');
    for (int i = 0; i < 4; ++i) r[SauceFileSizeAt + i] = static_cast<uint8_t>(sauce.fileSize >> (8 * i));
    r[SauceDataTypeAt] = sauce.dataType;
    r[SauceFileTypeAt] = sauce.fileType;
    PutU16(r + SauceTInfo1At, sauce.tInfo1);
    PutU16(r + SauceTInfo2At, sauce.tInfo2);
    PutU16(r + SauceTInfo3At, 0);
    PutU16(r + SauceTInfo4At, 0);
    r[SauceCommentsAt] = sauce.comments;
    r[SauceTFlagsAt] = sauce.tFlags;
    PutField(r, sauce.tInfoS, SauceTInfoS, '\0');
    return out;
}

}  // namespace artc
