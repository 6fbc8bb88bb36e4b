// SPDX-License-Identifier: GPL-2.0-or-later
// The question pages as the program shows them: each image resting at row 14, checked against the
// question catalogue and the texts the applicant reads.
#include <string>

#include "appgen/interview/catalogue.h"
#include "appgen/shell/images.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::ScreenImage;

constexpr int PageTopRow = 14;

class PageImageTest : public vasktest::MachineTest {
  protected:
    void Show(const ScreenImage& image) {
        FillPage('#', 0x4E);  // whatever lay under the page must be gone
        appgen::DrawScreenImage(1, PageTopRow, image);
    }
    std::string Text(int column, int row, std::size_t n) const { return RowText(row).substr(column - 1, n); }
};

TEST_F(PageImageTest, EveryRecordHasItsBracketedDottedFieldAtItsPlace) {
    int next = 1;  // the pages cover the catalogue in order, each record once
    for (const appgen::PageInfo& page : appgen::Pages) {
        Show(*page.image);
        EXPECT_EQ(int(page.firstQuestion), next);
        next = page.lastQuestion + 1;
        for (int n = page.firstQuestion; n <= page.lastQuestion; ++n) {
            const appgen::QuestionRecord& q = appgen::Question(n);
            SCOPED_TRACE("record " + std::to_string(n));
            EXPECT_EQ(CharAt(q.column - 1, q.row), '(');
            EXPECT_EQ(AttrAt(q.column - 1, q.row), 0x0B);
            for (int c = q.column; c < q.column + q.maxLength; ++c) {
                EXPECT_EQ(CharAt(c, q.row), 0xFA) << c;
                EXPECT_EQ(AttrAt(c, q.row), 0x03) << c;
            }
            EXPECT_EQ(CharAt(q.column + q.maxLength, q.row), ')');
            EXPECT_EQ(AttrAt(q.column + q.maxLength, q.row), 0x0B);
        }
    }
    EXPECT_EQ(next, 60);
}

TEST_F(PageImageTest, DotsOccurOnlyInsideTheFieldsOfThePage) {
    for (const appgen::PageInfo& page : appgen::Pages) {
        Show(*page.image);
        int dots = 0, expected = 0;
        for (int n = page.firstQuestion; n <= page.lastQuestion; ++n)
            expected += appgen::Question(n).maxLength;
        for (int row = 1; row <= 25; ++row)
            for (int c = 1; c <= 80; ++c) dots += CharAt(c, row) == 0xFA;
        EXPECT_EQ(dots, expected) << "page of record " << int(page.firstQuestion);
    }
}

struct TextCase {
    const ScreenImage* image;
    int row;
    int column;
    std::string text;  // CP437 bytes
};

// The on-screen questions: first letter light cyan, the rest cyan.
const TextCase Questions[] = {
    {&appgen::ArtistPageImage, 15, 3, "what kind of medium do you use? (ansi,vga,etc)"},
    {&appgen::ArtistPageImage, 16, 3, "how would you describe your style? (2 lines)"},
    {&appgen::ArtistPageImage, 19, 3, "how long do you generally spend on one pic?"},
    {&appgen::ArtistPageImage, 20, 3, "how many quality pics can you provide for a pack?"},
    {&appgen::ArtistPageImage, 21, 3, "on a scale of 1..10 (1=worst,10=best), rate yourself"},
    {&appgen::MusicianPageImage, 15, 3, "what do you usually compose (MOD,S3M,MTM,etc)?"},
    {&appgen::MusicianPageImage, 16, 3, "explain the style of music you compose in (2 lines)"},
    {&appgen::MusicianPageImage, 19, 3, "what program do you use to make your music?"},
    {&appgen::MusicianPageImage, 20, 3, "do you create your own samples?"},
    {&appgen::MusicianPageImage, 20, 43, "do you rip samples?\xFF"},
    {&appgen::MusicianPageImage, 21, 3, "how long are your pieces?"},
    {&appgen::ProgrammerPageImage, 15, 3, "what languages do you use?"},
    {&appgen::ProgrammerPageImage, 16, 3, "do you program in VGA/Graphics or Text mode?"},
    {&appgen::ProgrammerPageImage, 17, 3, "how long have you been programming?"},
    {&appgen::ProgrammerPageImage, 18, 3, "do you rip other source code?"},
    {&appgen::ProgrammerPageImage, 18, 40, "do you create your own libraries?"},
    {&appgen::ProgrammerPageImage, 19, 3, "how many lines are your programs?"},
    {&appgen::ProgrammerPageImage, 20, 3, "do you code intro/demos/app-gens/viewers?"},
    {&appgen::LiteraturePageImage, 15, 3, "where do you get your inspiration?"},
    {&appgen::LiteraturePageImage, 18, 3, "do you accompany your lits with graphics?\xFF"},
    {&appgen::LiteraturePageImage, 18, 52, "color"},
    {&appgen::LiteraturePageImage, 19, 3, "explain the style that you write in"},
    {&appgen::ModderPageImage, 15, 3, "what bbs softwares can you mod?"},
    {&appgen::ModderPageImage, 17, 3, "do you code your own mods, or do you use internal commands?"},
    {&appgen::ModderPageImage, 18, 3, "do you need anyone to draw ansi for you?"},
    {&appgen::ModderPageImage, 19, 3, "give some examples of your mods"},
    {&appgen::CourierPageImage, 15, 3, "where can you courier to?"},
    {&appgen::CourierPageImage, 16, 3, "do you have internet ftp or www access?"},
    {&appgen::CourierPageImage, 17, 3, "how many sites could you hit in a day?"},
    {&appgen::DistributionPageImage, 15, 3, "board name"},
    {&appgen::DistributionPageImage, 16, 3, "sysop"},
    {&appgen::DistributionPageImage, 16, 42, "number"},
    {&appgen::DistributionPageImage, 17, 3, "location"},
    {&appgen::DistributionPageImage, 17, 42, "meggage"},
    {&appgen::DistributionPageImage, 18, 3, "modem"},
    {&appgen::DistributionPageImage, 18, 42, "nodes"},
    {&appgen::DistributionPageImage, 18, 55, "# users"},
    {&appgen::DistributionPageImage, 19, 3, "networks"},
    {&appgen::DistributionPageImage, 20, 3, "software"},
    {&appgen::DistributionPageImage, 20, 42, "been running"},
    {&appgen::GeneralInfoPageImage, 15, 3, "handle"},
    {&appgen::GeneralInfoPageImage, 15, 40, "real name"},
    {&appgen::GeneralInfoPageImage, 16, 3, "location"},
    {&appgen::GeneralInfoPageImage, 16, 40, "irc nick"},
    {&appgen::GeneralInfoPageImage, 17, 3, "phone #"},
    {&appgen::GeneralInfoPageImage, 17, 40, "age"},
    {&appgen::GeneralInfoPageImage, 18, 3, "inet email address"},
};

TEST_F(PageImageTest, QuestionsReadAsWrittenInTheirColours) {
    for (const TextCase& q : Questions) {
        SCOPED_TRACE(q.text);
        Show(*q.image);
        EXPECT_EQ(Text(q.column, q.row, q.text.size()), q.text);
        EXPECT_EQ(AttrAt(q.column, q.row), 0x0B);
        for (std::size_t i = 1; i < q.text.size(); ++i)
            if (q.text[i] != ' ') {
                EXPECT_EQ(AttrAt(q.column + int(i), q.row), 0x03) << i;
            }
        EXPECT_EQ(CharAt(q.column - 1, q.row), ' ');
    }
}

struct PageCase {
    const ScreenImage* image;
    int height;
    std::string title;
};

const PageCase PageFrames[] = {
    {&appgen::ArtistPageImage, 10, "artist application"},
    {&appgen::MusicianPageImage, 10, "musician application"},
    {&appgen::ProgrammerPageImage, 10, "programmer application"},
    {&appgen::LiteraturePageImage, 10, "literature application"},
    {&appgen::ModderPageImage, 10, "bbs modder application"},
    {&appgen::CourierPageImage, 6, "courier application"},
    {&appgen::DistributionPageImage, 9, "distribution site application"},
    {&appgen::GeneralInfoPageImage, 7, "general information"},
    {&appgen::EssayPageImage, 10, "essay"},
};

TEST_F(PageImageTest, FrameTitleAndKeyLegend) {
    for (const PageCase& p : PageFrames) {
        SCOPED_TRACE(p.title);
        EXPECT_EQ(p.image->Width(), 80);
        EXPECT_EQ(p.image->Height(), p.height);
        EXPECT_EQ(p.image->ByteCount(), 80 * p.height * 2);
        Show(*p.image);
        const int top = PageTopRow, bottom = PageTopRow + p.height - 2, legend = PageTopRow + p.height - 1;

        const std::string top_row = RowText(top), label = " " + p.title + " ";
        const std::size_t at = top_row.find(label);
        ASSERT_NE(at, std::string::npos);
        for (int c = 1; c <= 80; ++c) {
            const bool inTitle = c > int(at) && c <= int(at + label.size());
            const uint8_t border = (c == 1 || c == 80) ? 0xDC : 0xDF;
            if (inTitle) {
                EXPECT_EQ(AttrAt(c, top), 0x0F) << c;
            } else {
                EXPECT_EQ(CharAt(c, top), border) << c;
                EXPECT_EQ(AttrAt(c, top), 0x0B) << c;
            }
        }
        for (int row = top + 1; row < bottom; ++row)
            for (int c : {1, 80}) {
                EXPECT_EQ(CharAt(c, row), 0xDB) << c << "," << row;
                EXPECT_EQ(AttrAt(c, row), 0x0B) << c << "," << row;
            }
        for (int c = 1; c <= 80; ++c) {
            EXPECT_EQ(CharAt(c, bottom), (c == 1 || c == 80) ? 0xDF : 0xDC) << c;
            EXPECT_EQ(AttrAt(c, bottom), 0x0B) << c;
        }

        std::string expected(80, ' ');
        expected.replace(18, 17, "\xD4 to save answers");
        expected.replace(40, 22, "\xCF\xD0\xD1\xD2\xD3 to abort answers");
        EXPECT_EQ(RowText(legend), expected);
        for (int c = 1; c <= 80; ++c)
            if (expected[c - 1] != ' ') {
                EXPECT_EQ(AttrAt(c, legend), 0x0F) << c;
            }
        for (int row = legend + 1; row <= 25; ++row) EXPECT_EQ(CharAt(1, row), '#');  // untouched below
    }
}

}  // namespace
