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
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

const AnswerCase AnswerCases[] = {
    {"xterm_all", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?2026;2$y\x1b[?64;1;2c", true, true, true, ""},
    {"palette_with_bel", "\x1b]4;1;rgb:cd/00/00\a\x1b[?62c", true, true, false, ""},
    {"da1_only", "\x1b[?1;2c", true, false, false, ""},
    {"sync_unknown", "\x1b[?2026;0$y\x1b[?6c", true, false, false, ""},
    {"sync_set", "\x1b[?2026;1$y\x1b[?6c", true, false, true, ""},
    {"keys_before_and_after", "ab\x1b[A\x1b[?6c\r\x1b[B", true, false, false, "ab\x1b[A\r\x1b[B"},
    {"no_da1_yet", "\x1b]4;1;rgb:cd/00/00\a", false, true, false, ""},
    {"half_answer", "\x1b[?6", false, false, false, "\x1b[?6"},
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
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeAnswerTest, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* override;
    const char* colorTerm;
    const char* term;
    bool paletteAnswered;
    ColourMode mode;
};

TEST(ColourModeChoice, OverrideThenProbeThenEnvironment) {
    const ModeCase cases[] = {
        {"16", "truecolor", "xterm", true, ColourMode::Sixteen},
        {"truecolor", nullptr, "linux", false, ColourMode::TrueColour},
        {"palette", nullptr, "linux", false, ColourMode::Palette},
        {nullptr, "truecolor", "xterm-256color", true, ColourMode::Palette},
        {nullptr, "truecolor", "xterm-256color", false, ColourMode::TrueColour},
        {nullptr, "24bit", "screen", false, ColourMode::TrueColour},
        {nullptr, nullptr, "xterm-direct", false, ColourMode::TrueColour},
        {nullptr, nullptr, "linux", false, ColourMode::Sixteen},
        {nullptr, nullptr, nullptr, false, ColourMode::Sixteen},
        {"bogus", nullptr, nullptr, false, ColourMode::Sixteen},
    };
    for (const ModeCase& c : cases) {
        TerminalAnswers answers;
        answers.palette = c.paletteAnswered;
        EXPECT_EQ(ChooseColourMode(c.override, c.colorTerm, c.term, answers), c.mode)
            << (c.override ? c.override : "-") << " " << (c.colorTerm ? c.colorTerm : "-") << " "
            << (c.term ? c.term : "-");
    }
}

}  // namespace
