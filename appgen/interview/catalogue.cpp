// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/catalogue.h"

namespace appgen {

namespace {

// clang-format off
constexpr std::array<QuestionRecord, QuestionCount> InitialCatalogue = {{
    {51, 15, 27, "what medium do you use?", {}},  // 1 ARTIST
    {4, 17, 74, "how would you describe your style (2 lines)?", {}},  // 2 ARTIST
    {4, 18, 74, "", {}},  // 3 ARTIST
    {48, 19, 30, "how long do you spend on a pic?", {}},  // 4 ARTIST
    {54, 20, 24, "how many quality pics can you do a month?", {}},  // 5 ARTIST
    {57, 21, 2, "on a scale of 1 to 10 (1=worst,10=best) rate yourself: ", {}},  // 6 ARTIST
    {51, 15, 27, "what do you usually compose (MOD,S3M,MTM,etc)?", {}},  // 7 MUSICIAN
    {4, 17, 74, "explin the style of music you compose in (2 lines)", {}},  // 8 MUSICIAN
    {4, 18, 74, "", {}},  // 9 MUSICIAN
    {48, 19, 30, "what program do you use to make your music?", {}},  // 10 MUSICIAN
    {36, 20, 3, "do you create your own samples?", {}},  // 11 MUSICIAN
    {64, 20, 3, "do you rip samples?", {}},  // 12 MUSICIAN
    {30, 21, 48, "how long are your pieces?", {}},  // 13 MUSICIAN
    {31, 15, 47, "what languages do you use?", {}},  // 14 PROGRAMMER
    {49, 16, 29, "do you program in VGA/Graphics or Text mode?", {}},  // 15 PROGRAMMER
    {40, 17, 38, "how long have you been programming?", {}},  // 16 PROGRAMMER
    {34, 18, 3, "do you rip other source code?", {}},  // 17 PROGRAMMER
    {75, 18, 3, "do you create your own libraries?", {}},  // 18 PROGRAMMER
    {38, 19, 40, "how many lines are your programs?", {}},  // 19 PROGRAMMER
    {4, 21, 74, "do you code intro/demos/app-gens/viewers?", {}},  // 20 PROGRAMMER
    {4, 16, 74, "where do you get your inspiration?", {}},  // 21 WRITER (LIT)
    {4, 17, 74, "", {}},  // 22 WRITER (LIT)
    {46, 18, 3, "do you accompany your lits with graphics?", {}},  // 23 WRITER (LIT)
    {59, 18, 3, "color?", {}},  // 24 WRITER (LIT)
    {4, 20, 74, "explain the style that you write in", {}},  // 25 WRITER (LIT)
    {4, 21, 74, "", {}},  // 26 WRITER (LIT)
    {4, 16, 74, "what bbs softwares can you mod?", {}},  // 27 BBS MODDER
    {64, 17, 14, "do you code your own mods, or do you use internal commands?", {}},  // 28 BBS MODDER
    {45, 18, 33, "do you need anyone to draw ansi for you?", {}},  // 29 BBS MODDER
    {4, 20, 74, "give some examples of your mods", {}},  // 30 BBS MODDER
    {4, 21, 74, "", {}},  // 31 BBS MODDER
    {30, 15, 48, "where can you courier to?", {}},  // 32 COURIERING
    {44, 16, 34, "do you have internet ftp or www access?", {}},  // 33 COURIERING
    {43, 17, 35, "how many sites could you hit in a day?", {}},  // 34 COURIERING
    {15, 15, 63, "board name", {}},  // 35 DISTRIBUTION
    {10, 16, 30, "sysop", {}},  // 36 DISTRIBUTION
    {50, 16, 28, "number", {}},  // 37 DISTRIBUTION
    {13, 17, 27, "location", {}},  // 38 DISTRIBUTION
    {51, 17, 27, "meggage", {}},  // 39 DISTRIBUTION
    {10, 18, 30, "modem", {}},  // 40 DISTRIBUTION
    {49, 18, 4, "nodes", {}},  // 41 DISTRIBUTION
    {64, 18, 14, "# users", {}},  // 42 DISTRIBUTION
    {13, 19, 65, "networks", {}},  // 43 DISTRIBUTION
    {13, 20, 27, "software", {}},  // 44 DISTRIBUTION
    {56, 20, 22, "been running", {}},  // 45 DISTRIBUTION
    {11, 15, 27, "handle", {}},  // 46 general information
    {51, 15, 27, "real name", {}},  // 47 general information
    {13, 16, 25, "location", {}},  // 48 general information
    {50, 16, 28, "irc nick", {}},  // 49 general information
    {12, 17, 26, "phone #", {}},  // 50 general information
    {45, 17, 3, "age", {}},  // 51 general information
    {23, 18, 55, "inet email addess", {}},  // 52 general information
    {4, 15, 74, "essay", {}},  // 53 essay
    {4, 16, 74, "", {}},  // 54 essay
    {4, 17, 74, "", {}},  // 55 essay
    {4, 18, 74, "", {}},  // 56 essay
    {4, 19, 74, "", {}},  // 57 essay
    {4, 20, 74, "", {}},  // 58 essay
    {4, 21, 74, "", {}},  // 59 essay
}};
// clang-format on

}  // namespace

std::array<QuestionRecord, QuestionCount> QuestionCatalogue = InitialCatalogue;

const std::array<PageInfo, PageCount> Pages = {{
    {&ArtistPageImage, 1, 6, 1},
    {&MusicianPageImage, 7, 13, 2},
    {&ProgrammerPageImage, 14, 20, 3},
    {&LiteraturePageImage, 21, 26, 4},
    {&ModderPageImage, 27, 31, 5},
    {&CourierPageImage, 32, 34, 6},
    {&DistributionPageImage, 35, 45, 7},
    {&GeneralInfoPageImage, 46, 52, 0},
    {&EssayPageImage, 53, 59, 0},
}};

const PageInfo& PositionPage(int position) {
    return Pages[position - 1];
}
const PageInfo& GeneralInfoPage() {
    return Pages[7];
}
const PageInfo& EssayPage() {
    return Pages[8];
}

void ResetCatalogue() {
    QuestionCatalogue = InitialCatalogue;
}

}  // namespace appgen
