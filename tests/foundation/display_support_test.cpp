// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

TEST(DisplaySettings, WholeNumbersAreDigitsWithinTheirRange) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"1", true, 1},   {"8", true, 8},   {"08", true, 8},   {"0", false, 0},
        {"9", false, 0},  {"", false, 0},   {"2x", false, 0},  {" 2", false, 0},
        {"-1", false, 0}, {"+2", false, 0}, {"4.0", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = -7;
        EXPECT_EQ(platform::ParseWholeNumber(c.text, 1, 8, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -7);  // untouched when refused
    }
}

// An empty setting asks for the default, as an unset one does.
TEST(DisplaySettings, EmptyVariablesCountAsUnset) {
    constexpr const char* Name = "VASK_DISPLAY_SUPPORT_TEST";
    unsetenv(Name);
    EXPECT_EQ(platform::EnvValue(Name), nullptr);
    EXPECT_EQ(platform::EnvText(Name), "");
    setenv(Name, "", 1);
    EXPECT_EQ(platform::EnvValue(Name), nullptr);
    EXPECT_EQ(platform::EnvText(Name), "");
    setenv(Name, "square", 1);
    EXPECT_STREQ(platform::EnvValue(Name), "square");
    EXPECT_EQ(platform::EnvText(Name), "square");
    unsetenv(Name);
}

}  // namespace
