// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up probe: reading the terminal's answers, and the colour mode chosen from them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/terminal/probe.h"

namespace {

using namespace platform::terminal;

struct AnswerCase {
    const char* name;
    std::string received;
    bool complete, palette, synchronized;
    std::string leftover;
    std::string entry1 = {};  // palette entry 1 as the terminal wrote it
    int cursorColumn = 0;
    int deviceKind = -1;
    std::string version = {};
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// Replies as the emulators send them: xterm echoes the terminator it was asked with, urxvt ends an OSC
// reply with a lone ESC, kitty and mlterm with ST, some with BEL.
const AnswerCase AnswerCases[] = {
    {"xterm_all",
     "\x1b[3;17R\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"
     "\x1b[?2026;0$y\x1b[?64;1;2c",
     true, true, false, "", "rgb:cdcd/0000/0000", 17, 41, "XTerm(379)"},
    {"urxvt_lone_esc",
     "\x1b[1;1R\x1b[>85;95;0c\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b]4;9;rgb:ffff/0000/0000\x1b"
     "\x1b[?2026;0$y\x1b[?1;2c",
     true, true, false, "", "rgb:cdcd/0000/0000", 1, 85},
    {"lone_esc_then_csi", "\x1b]4;1;rgb:cd/00/00\x1b[?62c", true, true, false, "", "rgb:cd/00/00"},
    {"kitty_st",
     "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b]4;1;rgb:cccc/0404/0303\x1b\\\x1b[?2026;2$y\x1b[?62;c",
     true, true, true, "", "rgb:cccc/0404/0303", 0, 1, "kitty(0.26.5)"},
    {"palette_with_bel", "\x1b]4;1;rgb:cd/00/00\a\x1b[?62c", true, true, false, "", "rgb:cd/00/00"},
    {"da1_only", "\x1b[?1;2c", true, false, false, ""},
    {"sync_unknown", "\x1b[?2026;0$y\x1b[?6c", true, false, false, ""},
    {"sync_set", "\x1b[?2026;1$y\x1b[?6c", true, false, true, ""},
    {"keys_before_and_after", "ab\x1b[A\x1b[?6c\r\x1b[B", true, false, false, "ab\x1b[A\r\x1b[B"},
    {"no_da1_yet", "\x1b]4;1;rgb:cd/00/00\a", false, true, false, "", "rgb:cd/00/00"},
    {"half_answer", "\x1b[?6", false, false, false, "\x1b[?6"},
    {"unasked_string_swallowed", "\x1b]11;rgb:0/0/0\a\x1b[?6c", true, false, false, ""},
    {"unsafe_spec_not_kept", "\x1b]4;1;rgb:1/2/3;\x1b[31m\a\x1b[?6c", true, false, false, "\x1b[31m\a"},
    {"entry_out_of_range", "\x1b]4;16;rgb:1/2/3\a\x1b[?6c", true, false, false, ""},
};

class ProbeAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProbeAnswerTest, Parses) {
    const AnswerCase& c = GetParam();
    TerminalAnswers answers;
    std::string leftover;
    EXPECT_EQ(ParseProbeAnswers(c.received, answers, leftover), c.complete);
    EXPECT_EQ(answers.palette, c.palette);
    EXPECT_EQ(answers.synchronized, c.synchronized);
    EXPECT_EQ(leftover, c.leftover);
    EXPECT_EQ(answers.paletteEntries[1], c.entry1);
    EXPECT_EQ(answers.cursorColumn, c.cursorColumn);
    EXPECT_EQ(answers.deviceKind, c.deviceKind);
    EXPECT_EQ(answers.version, c.version);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeAnswerTest, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every answer may arrive split anywhere: the parse of the whole equals the parse of any cut's whole.
TEST(ProbeAnswers, IncompleteUntilTheWholeDa1ReplyArrives) {
    const std::string whole =
        "\x1b[2;5R\x1b]4;0;rgb:0000/0000/0000\x1b\x1b]4;1;rgb:cdcd/0000/0000\a\x1b[>85;95;0c\x1b[?1;2c";
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        TerminalAnswers answers;
        std::string leftover;
        EXPECT_FALSE(ParseProbeAnswers(whole.substr(0, cut), answers, leftover)) << cut;
    }
    TerminalAnswers answers;
    std::string leftover;
    ASSERT_TRUE(ParseProbeAnswers(whole, answers, leftover));
    EXPECT_EQ(answers.paletteEntries[0], "rgb:0000/0000/0000");
    EXPECT_EQ(answers.paletteEntries[1], "rgb:cdcd/0000/0000");
    EXPECT_EQ(answers.cursorColumn, 5);
    EXPECT_EQ(leftover, "");
}

TEST(ProbeQuery, AsksTheCursorOnTheMainScreenAndTheRestOnTheAlternateOneEndingWithDa1) {
    const std::string query = ProbeQuery();
    const size_t cursor = query.find("\x1b[6n"), alternate = query.find("\x1b[?1049h");
    ASSERT_NE(cursor, std::string::npos);
    ASSERT_NE(alternate, std::string::npos);
    EXPECT_LT(cursor, alternate);
    for (const char* asked :
         {"\x1b]4;0;?\x1b\\", "\x1b]4;15;?\x1b\\", "\x1b[>0q", "\x1b[>c", "\x1b[?2026$p"}) {
        const size_t at = query.find(asked);
        ASSERT_NE(at, std::string::npos) << asked;
        EXPECT_GT(at, alternate) << asked;
    }
    EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
}

struct ModeCase {
    const char* override;
    const char* colorTerm;
    const char* term;
    const char* tmux;
    bool paletteAnswered;
    const char* version;
    int deviceKind;
    ColourMode mode;
};

TEST(ColourModeChoice, OverrideThenTerminalThenEnvironment) {
    const ModeCase cases[] = {
        {"16", "truecolor", "xterm", nullptr, true, "", -1, ColourMode::Sixteen},
        {"256", nullptr, "linux", nullptr, false, "", -1, ColourMode::Indexed256},
        {"truecolor", nullptr, "linux", nullptr, false, "", -1, ColourMode::TrueColour},
        {"palette", nullptr, "linux", nullptr, false, "XTerm(379)", 41, ColourMode::Palette},
        // xterm flashes its window on every palette change: truecolor, by name or by DA2
        {nullptr, nullptr, "xterm", nullptr, true, "XTerm(379)", 41, ColourMode::TrueColour},
        {nullptr, nullptr, "xterm", nullptr, true, "", 41, ColourMode::TrueColour},
        // zutty keeps drawn cells' colours: truecolor
        {nullptr, nullptr, "xterm-256color", nullptr, true, "", 64, ColourMode::TrueColour},
        {nullptr, nullptr, "xterm-256color", nullptr, true, "kitty(0.26.5)", 1, ColourMode::Palette},
        {nullptr, "truecolor", "xterm-256color", nullptr, true, "", 85, ColourMode::Palette},
        {nullptr, "truecolor", "xterm-256color", nullptr, false, "", -1, ColourMode::TrueColour},
        {nullptr, "24bit", "screen", nullptr, false, "", -1, ColourMode::TrueColour},
        {nullptr, nullptr, "xterm-direct", nullptr, false, "", -1, ColourMode::TrueColour},
        {nullptr, nullptr, "xterm-256color", nullptr, false, "", -1, ColourMode::Indexed256},
        {nullptr, nullptr, "screen", "/tmp/tmux-0/default,1,0", false, "", 84, ColourMode::Indexed256},
        {nullptr, nullptr, "linux", nullptr, false, "", -1, ColourMode::Sixteen},
        {nullptr, nullptr, nullptr, nullptr, false, "", -1, ColourMode::Sixteen},
        {"bogus", nullptr, nullptr, nullptr, false, "", -1, ColourMode::Sixteen},
    };
    for (const ModeCase& c : cases) {
        TerminalAnswers answers;
        answers.palette = c.paletteAnswered;
        answers.version = c.version;
        answers.deviceKind = c.deviceKind;
        EXPECT_EQ(ChooseColourMode({c.override, c.colorTerm, c.term, c.tmux}, answers), c.mode)
            << (c.override ? c.override : "-") << " " << (c.colorTerm ? c.colorTerm : "-") << " "
            << (c.term ? c.term : "-") << " " << c.version << " " << c.deviceKind;
    }
}

}  // namespace
