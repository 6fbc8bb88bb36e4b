// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "appgen/interview/interview.h"
#include "appgen/interview/prefill.h"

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
        {"", "", "", "NONAME.APP"},
        {"   ", "", "", "NONAME.APP"},
        {"Zed", "Zed", "Zed", "Zed.APP"},
        {"  Jo  Ed  ", "Jo  Ed", "JoEd", "JoEd.APP"},
        {"Longhandle", "Longhandle", "Longhandle", "Longhand.APP"},
        {"Long handle x", "Long handle x", "Longhandlex", "Longhand.APP"},
        {"abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh.APP"},
        {" a b c d e f g h i ", "a b c d e f g h i", "abcdefghi", "abcdefgh.APP"},
        // Only the blank counts as a space; control bytes are left out of the name.
        {"\tTab\t", "\tTab\t", "\tTab\t", "Tab.APP"},
        {"a/b", "a/b", "a/b", "ab.APP"},
        {"AC/DC", "AC/DC", "AC/DC", "ACDC.APP"},
        // Never hidden, never an option, never a pattern.
        {"..", "..", "..", "NONAME.APP"},
        {".bashrc", ".bashrc", ".bashrc", "bashrc.APP"},
        {"-rf*", "-rf*", "-rf*", "rf.APP"},
        {"*", "*", "*", "NONAME.APP"},
        {"- .-x", "- .-x", "-.-x", "x.APP"},
        {"a?b[c]*d", "a?b[c]*d", "a?b[c]*d", "abc]d.APP"},
        {"x.-y", "x.-y", "x.-y", "x.-y.APP"},  // only in front
        {"Del\x7F", "Del\x7F", "Del\x7F", "Del.APP"},
        // Code page 437 letters become their plain letters, the rest is left out.
        {"\x8E\x99 x", "\x8E\x99 x", "\x8E\x99x", "AOx.APP"},
        {"Zo\x89 N\xA4\xE1", "Zo\x89 N\xA4\xE1", "Zo\x89N\xA4\xE1", "ZoeNnss.APP"},
        {"\xCE\xB0Nyx\xFF", "\xCE\xB0Nyx\xFF", "\xCE\xB0Nyx\xFF", "Nyx.APP"},
        {"\x92\x92\x92\x92\x92", "\x92\x92\x92\x92\x92", "\x92\x92\x92\x92\x92", "AEAEAEAE.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(appgen::TrimSpaces(c.handle).Str(), c.trimmed);
        EXPECT_EQ(appgen::RemoveSpaces(c.handle).Str(), c.withoutBlanks);
        EXPECT_EQ(appgen::ApplicationFileName(c.handle).Str(), c.fileName);
    }
}

// A board's alias as the fields take it: plain ASCII, whether the board wrote UTF-8 or code page 437.
TEST(HandleText, AliasBecomesPlainAscii) {
    struct Case {
        const char* alias;
        const char* plain;
    };
    const Case cases[] = {
        {"Nyx Ray", "Nyx Ray"},
        {"Zo\xC3\xAB Nu\xC3\xB1"
         "ez",
         "Zoe Nunez"},  // UTF-8
        {"Zo\x89 Nu\xA4"
         "ez",
         "Zoe Nunez"},  // code page 437
        {"Stra\xC3\x9F"
         "e \xE2\x96\x91",
         "Strasse "},
        {"\xC3", ""},  // cut short: not UTF-8, and 0xC3 is a box corner in code page 437
        {"\xB0\xB1\xB2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        EXPECT_EQ(appgen::PlainAlias(c.alias), c.plain);
    }
}

}  // namespace
