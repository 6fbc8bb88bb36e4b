// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Helpers for the art tests: ANSI inputs with a SAUCE record, and the art sources of the images.
#include <string>
#include <vector>

#include "appgen/shell/images.h"
#include "tools/artc/sauce.h"

namespace arttest {

// body, then 0x1A and a SAUCE record for an 80-column ANSi picture of the given number of lines.
inline std::vector<uint8_t> Art(const std::string& body, int height) {
    std::vector<uint8_t> bytes(body.begin(), body.end());
    artc::Sauce s;
    s.title = "case";
    s.group = "vask";
    s.date = "19970314";
    s.fileSize = static_cast<uint32_t>(body.size());
    s.dataType = formats::SauceDataTypeCharacter;
    s.fileType = formats::SauceFileTypeAnsi;
    s.tInfo1 = 80;
    s.tInfo2 = static_cast<uint16_t>(height);
    s.tFlags = formats::SauceLetterSpacing9;
    s.tInfoS = "IBM VGA";
    bytes.push_back(0x1A);
    const std::vector<uint8_t> record = artc::WriteSauce(s);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

struct ImageSource {
    const char* name;
    const char* file;  // under appgen/data/
    const appgen::ScreenImage* image;
    int height;
};

inline const ImageSource ImageSources[] = {
    {"TitleImage", "title.ans", &appgen::TitleImage, 11},
    {"HeaderImage", "header.ans", &appgen::HeaderImage, 12},
    {"MenuImage", "menu.ans", &appgen::MenuImage, 10},
    {"ArtistPageImage", "artist.ans", &appgen::ArtistPageImage, 10},
    {"MusicianPageImage", "musician.ans", &appgen::MusicianPageImage, 10},
    {"ProgrammerPageImage", "programmer.ans", &appgen::ProgrammerPageImage, 10},
    {"LiteraturePageImage", "literature.ans", &appgen::LiteraturePageImage, 10},
    {"ModderPageImage", "modder.ans", &appgen::ModderPageImage, 10},
    {"CourierPageImage", "courier.ans", &appgen::CourierPageImage, 6},
    {"DistributionPageImage", "distribution.ans", &appgen::DistributionPageImage, 9},
    {"GeneralInfoPageImage", "generalinfo.ans", &appgen::GeneralInfoPageImage, 7},
    {"EssayPageImage", "essay.ans", &appgen::EssayPageImage, 10},
    {"ClosingImage", "closing.ans", &appgen::ClosingImage, 22},
};

inline std::string ArtPath(const char* file) {
    return std::string(VASK_SOURCE_DIR) + "/appgen/data/" + file;
}

}  // namespace arttest
