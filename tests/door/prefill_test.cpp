// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/prefill.h"
#include "door/prefill.h"

namespace {

TEST(Prefill, OnlyPrintableCp437CutToTheField) {
    struct Case {
        std::string untrusted;
        int maxLength;
        std::string text;
    };
    const Case cases[] = {
        {"Nyx Ray", 27, "Nyx Ray"},
        {"  Nyx Ray  ", 27, "Nyx Ray"},
        {"\x1b[2J\x1b]0;pwned\x07Nyx", 27, "[2J]0;pwnedNyx"},
        {std::string("N\0y\x7fx\xff", 6), 27, "Nyx"},
        {"M\x81ller \xe1", 27, "M\x81ller \xe1"},  // code page 437 letters stay
        {std::string(40, 'a'), 27, std::string(27, 'a')},
        {"abc def", 4, "abc"},  // a cut that ends in a blank loses it
        {"\r\n", 27, ""},
        {"x", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.untrusted);
        EXPECT_EQ(door::PrefillText(c.untrusted, c.maxLength), c.text);
    }
}

TEST(Prefill, FillsHandleAndRealNameOnly) {
    for (appgen::QuestionRecord& record : appgen::QuestionCatalogue) record.answer = appgen::Text();
    appgen::Question(appgen::RealNameRecord).answer = appgen::Text("typed");
    appgen::PrefillApplicant("The Very Long Alias Of A Sysop Here", "");
    EXPECT_EQ(appgen::Question(appgen::HandleRecord).answer, appgen::Text("The Very Long Alias Of A Sy"));
    EXPECT_EQ(appgen::Question(appgen::RealNameRecord).answer, appgen::Text("typed")) << "nothing to fill in";
    appgen::PrefillApplicant("\x01\x02", "Ada\tQuill");
    EXPECT_EQ(appgen::Question(appgen::HandleRecord).answer, appgen::Text("The Very Long Alias Of A Sy"));
    EXPECT_EQ(appgen::Question(appgen::RealNameRecord).answer, appgen::Text("AdaQuill"));
    for (int i = 1; i <= appgen::QuestionCount; ++i) {
        if (i != appgen::HandleRecord && i != appgen::RealNameRecord) {
            EXPECT_TRUE(appgen::Question(i).answer.Empty()) << i;
        }
    }
    for (appgen::QuestionRecord& record : appgen::QuestionCatalogue) record.answer = appgen::Text();
}

}  // namespace
