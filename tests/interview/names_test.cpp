// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "appgen/interview/interview.h"

namespace {

using appgen::Text;

TEST(HandleText, TrimSpacesRemoveSpacesAndFileName) {
    struct Case {
        const char* handle;
        const char* trimmed;
        const char* withoutBlanks;
        const char* fileName;
    };
    const Case cases[] = {
        {"", "", "", ".APP"},
        {"   ", "", "", ".APP"},
        {"Zed", "Zed", "Zed", "Zed.APP"},
        {"  Jo  Ed  ", "Jo  Ed", "JoEd", "JoEd.APP"},
        {"Longhandle", "Longhandle", "Longhandle", "Longhand.APP"},
        {"Long handle x", "Long handle x", "Longhandlex", "Longhand.APP"},
        {"abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh.APP"},
        {" a b c d e f g h i ", "a b c d e f g h i", "abcdefghi", "abcdefgh.APP"},
        {"\tTab\t", "\tTab\t", "\tTab\t", "\tTab\t.APP"},  // only the blank counts
        {"a/b", "a/b", "a/b", "a/b.APP"},                  // refused later, when the file is created
        {"..", "..", "..", "...APP"},
        {"\x8E\x99 x", "\x8E\x99 x", "\x8E\x99x", "\x8E\x99x.APP"},  // CP437 bytes pass unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(appgen::TrimSpaces(c.handle).Str(), c.trimmed);
        EXPECT_EQ(appgen::RemoveSpaces(c.handle).Str(), c.withoutBlanks);
        EXPECT_EQ(appgen::ApplicationFileName(c.handle).Str(), c.fileName);
    }
}

}  // namespace
