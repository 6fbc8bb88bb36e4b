// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/pages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "appgen/interview/catalogue.h"
#include "tests/support/machine_fixture.h"

namespace {

using appgen::PageOutcome;
using appgen::Question;

using Answers = std::vector<std::pair<int, std::string>>;

// Resets the catalogue on both sides of every test, so answers set by one test never reach the
// next.
class QuestionPageTest : public vasktest::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        appgen::ResetCatalogue();
    }
    void TearDown() override {
        appgen::ResetCatalogue();
        MachineTest::TearDown();
    }
};

// Every answer of the catalogue, empty except the given ones.
std::array<std::string, appgen::QuestionCount> Catalogue(const Answers& answers) {
    // Records are numbered from 1, so record n sits at index n - 1; any record not given stays
    // empty.
    std::array<std::string, appgen::QuestionCount> all{};
    for (const auto& [number, answer] : answers) all[number - 1] = answer;
    return all;
}

TEST_F(QuestionPageTest, KeysMoveBetweenFieldsAndLeaveThePage) {
    struct Case {
        const char* what;
        int first, last;
        Answers before;  // answers from an earlier visit
        const char* keys;
        PageOutcome outcome;
        Answers after;
    };
    // In the first case, a goes into 46, Up wraps to 52 for b, Enter wraps to 46 and Down reaches
    // 47 for c; then Up, Up, Down go 46, 52, 46, where d makes "ad". In the fourth, Zed fills 46
    // and Enter moves to 47. Two backspaces leave "A", and Esc with n still keeps "Ann".
    const Case cases[] = {
        {"Enter and Down go on, Up goes back, both wrap",
         46,
         52,
         {},
         "a{Up}b{Enter}{Down}c{Up}{Up}{Down}d{F10}",
         PageOutcome::Completed,
         {{46, "ad"}, {47, "c"}, {52, "b"}}},
        {"F10 at once keeps every answer",
         46,
         52,
         {{46, "Nyx"}, {50, "555"}, {1, "other page"}},
         "{F10}",
         PageOutcome::Completed,
         {{46, "Nyx"}, {50, "555"}, {1, "other page"}}},
        {"F1 edits the same field again", 46, 52, {}, "ab{F1}c{F10}", PageOutcome::Completed, {{46, "abc"}}},
        {"Esc and no undo only the edit in progress",
         46,
         52,
         {{47, "Ann"}},
         "Zed{Enter}{BS}{BS}{Esc}n{F10}",
         PageOutcome::Completed,
         {{46, "Zed"}, {47, "Ann"}}},
        {"Esc and Enter on the prompt answer no",
         46,
         52,
         {},
         "x{Esc}{Enter}y{F10}",
         PageOutcome::Completed,
         {{46, "y"}}},
        {"Esc and yes on a second visit empty the page",
         1,
         6,
         {{1, "ink"}, {6, "9"}, {7, "MOD"}, {46, "Kit"}},
         "{Down}new{Esc}Y",
         PageOutcome::Abandoned,
         {{7, "MOD"}, {46, "Kit"}}},
        {"Esc and yes after a no", 53, 59, {}, "line{Enter}{Esc}n{Esc}y", PageOutcome::Abandoned, {}},
        {"typed characters that look like keys do not end the edit",
         46,
         52,
         {},
         ";DHP{F10}",
         PageOutcome::Completed,
         {{46, ";DHP"}}},
        {"a page of one field stays on it",
         51,
         51,
         {},
         "1{Enter}2{Up}3{Down}{F10}",
         PageOutcome::Completed,
         {{51, "123"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(c.keys);
        // SetUp resets only once per test, so each case resets again after Boot.
        appgen::ResetCatalogue();
        for (const auto& [number, answer] : c.before) Question(number).answer = appgen::Text(answer);

        // The first and last record numbers are passed as bytes.
        const PageOutcome outcome = appgen::RunQuestionPage(
            appgen::GeneralInfoPageImage, static_cast<uint8_t>(c.first), static_cast<uint8_t>(c.last));

        EXPECT_EQ(outcome, c.outcome);
        const auto expected = Catalogue(c.after);
        // Every record is checked, so a page that changed records outside first..last fails too.
        for (int i = 1; i <= appgen::QuestionCount; ++i)
            EXPECT_EQ(Question(i).answer.Str(), expected[i - 1]) << "record " << i;
        // Every key of the script was taken; a page that ended early would leave keys behind.
        EXPECT_TRUE(platform::KeyBufferEmpty());
    }
}

TEST_F(QuestionPageTest, FieldsAreShownAndRedrawnInCyanOnBlack) {
    // Bo goes into 46, six Enters then visit the other fields, and F10 ends the page.
    Boot("Bo{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F10}");
    Question(47).answer = "Ann";  // at (51,15), 27 cells
    Question(51).answer = "199";  // at (45,17), exactly full

    appgen::RunQuestionPage(appgen::GeneralInfoPageImage, 46, 52);

    struct Cell {
        int column, row;
        uint8_t character, attribute;
    };
    // The field of 46 runs from column 11 to 37, 27 cells: the typed bytes, then the fill byte.
    // The field of 47 holds Ann from column 51, with fill up to column 77.
    const Cell cells[] = {
        {11, 15, 'B', 0x03}, {12, 15, 'o', 0x03}, {13, 15, 0xFA, 0x03}, {37, 15, 0xFA, 0x03},
        {51, 15, 'A', 0x03}, {53, 15, 'n', 0x03}, {54, 15, 0xFA, 0x03}, {77, 15, 0xFA, 0x03},
        {45, 17, '1', 0x03}, {47, 17, '9', 0x03},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << cell.column << "," << cell.row);
        EXPECT_EQ(CharAt(cell.column, cell.row), cell.character);
        EXPECT_EQ(AttrAt(cell.column, cell.row), cell.attribute);
    }
    EXPECT_NE(CharAt(48, 17), 0xFA);  // a full answer is redrawn without a fill cell after it
}

TEST_F(QuestionPageTest, AbortQuestionAskedOnTheBottomRowAndBlankedOnNo) {
    // A filled page, so the clearing of row 25 can be seen.
    FillPage('#', 0x1E);
    Boot("{Esc}n{F10}");
    appgen::RunQuestionPage(appgen::GeneralInfoPageImage, 46, 52);
    // After n, the prompt row is blanked across all 80 columns with attribute 0x03.
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(AttrAt(column, 25), 0x03) << column;

    Boot("{Esc}y");
    appgen::RunQuestionPage(appgen::GeneralInfoPageImage, 46, 52);
    EXPECT_EQ(RowText(25).substr(0, 32), "are you sure you wish to abort? ");
}

}  // namespace
