// SPDX-License-Identifier: GPL-2.0-or-later
// The inbox's own parts: what counts as an application of the kit, the door's log line read back,
// the sliding window of the rate limits, and what the review pages escape.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "door/session_log.h"
#include "inbox/application_check.h"
#include "inbox/door_watch.h"
#include "inbox/http_types.h"
#include "inbox/rate_limit.h"
#include "inbox/review.h"

namespace {

std::string Golden(const std::string& name) {
    std::ifstream in(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string AllReplaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Every file the program wrote in the end-to-end runs is an application of the built-in kit.
TEST(ApplicationCheck, TakesWhatTheProgramWrites) {
    struct Case {
        const char* golden;
        const char* handle;
        const char* fileName;
        std::vector<std::string> positions;
    };
    const Case cases[] = {
        {"full.app", "Nyx Ray", "NyxRay.APP", {"MUSICIAN", "PROGRAMMER"}},
        {"two_words.app", "  Jo  Ed  ", "JoEd.APP", {}},
        {"long_handle.app", "Longhandle", "Longhand.APP", {}},
        {"withdrawn.app", "Wanda", "Wanda.APP", {"MUSICIAN"}},
        {"quit_only.app", "Quinn", "Quinn.APP", {}},
    };
    for (const Case& c : cases) {
        const inbox::CheckedApplication checked = inbox::CheckApplication(Golden(c.golden));
        EXPECT_TRUE(checked.ok) << c.golden << ": " << checked.reason;
        EXPECT_EQ(checked.handle, c.handle) << c.golden;
        EXPECT_EQ(checked.fileName, c.fileName) << c.golden;
        EXPECT_EQ(checked.positions, c.positions) << c.golden;
    }
}

TEST(ApplicationCheck, RefusesWhatTheProgramNeverWrites) {
    const std::string full = Golden("full.app");
    const std::string rule(75, '-');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {"nothing", "", "ends early"},
        {"a text file", "hello\r\n", "ends early"},
        {"another title", "\xDA---\r\n\xB3 Hello\r\n", "does not start with the title"},
        {"LF line ends", AllReplaced(full, "\r\n", "\n"), "CR LF"},
        {"one LF line end", Replaced(full, "\r\n", "\n"), "control byte"},
        {"no last line end", full.substr(0, full.size() - 2), "CR LF"},
        {"a byte after the end", full + "x", "more follows"},
        {"a line after the end", full + "x\r\n", "more follows"},
        {"cut short", full.substr(0, full.size() / 2), "line"},
        {"a control byte in an answer", Replaced(full, "> Nyx Ray", "> Nyx\x1bRay"), "control byte"},
        {"a NUL in an answer", Replaced(full, "> Nyx Ray", std::string("> Nyx\0Ray", 9)), "control byte"},
        {"an answer over its field", Replaced(full, "> Nyx Ray", "> " + std::string(60, 'x')),
         "longer than its field"},
        {"a question of another kit", Replaced(full, rule + "\r\n", rule + "\r\nWho are you?\r\n"),
         "question"},
        {"the title names another handle",
         Replaced(full, "Application for Nyx Ray", "Application for Eve Ray"), "title does not name"},
        {"a position neither applied nor declined", Replaced(full, "     MUSICIAN", "     MUSICIAX"),
         "position"},
        {"another board", Replaced(full, "\r\n-----", "\r\n=----"), "line"},
    };
    for (const Case& c : cases) {
        const inbox::CheckedApplication checked = inbox::CheckApplication(c.bytes);
        EXPECT_FALSE(checked.ok) << c.what;
        EXPECT_NE(checked.reason.find(c.reason), std::string::npos) << c.what << ": " << checked.reason;
    }
}

// Hostile text is kept as typed and never becomes markup: the list, the page and the JSON escape it.
TEST(ApplicationCheck, HostileAnswersAreKeptAndEscaped) {
    const std::string hostile = "<script>\"'; DROP";
    // The title keeps its width: the longer handle takes the place of the blanks.
    const std::string bytes = Replaced(Replaced(Golden("full.app"), "> Nyx Ray", "> " + hostile),
                                       "Application for Nyx Ray         ", "Application for " + hostile);
    const inbox::CheckedApplication checked = inbox::CheckApplication(bytes);
    ASSERT_TRUE(checked.ok) << checked.reason;
    EXPECT_EQ(checked.handle, hostile);
    EXPECT_EQ(checked.fileName, "<script>.APP");
    EXPECT_EQ(inbox::Cp437Html(hostile), "&lt;script&gt;&quot;&#39;; DROP");
    EXPECT_EQ(inbox::Cp437Html("\xB3 \"a\"\r\n\xDA"), "│ &quot;a&quot;\n┌");
    EXPECT_EQ(inbox::JsonString("</script>\"\\\x01\x80"), "\"\\u003c/script\\u003e\\\"\\\\\\u0001\\u00c7\"");
}

TEST(DoorLog, ReadsBackTheLinesOfWrittenFiles) {
    struct Case {
        door::SessionOutcome outcome;
        int node;
        const char* alias;
        const char* fileName;
        bool read;
        const char* aliasRead;
    };
    const Case cases[] = {
        {door::SessionOutcome::FileWritten, 3, "Nyx Ray", "NyxRay.APP", true, "Nyx Ray"},
        {door::SessionOutcome::FileWritten, 12, "say \"hi\" file written X.APP", "Q.A01", true,
         "say ?hi? file written X.APP"},
        {door::SessionOutcome::FileWritten, 1, "", "Z.APP", true, ""},
        {door::SessionOutcome::FileError, 3, "Nyx", "NyxRay.APP", false, ""},
        {door::SessionOutcome::Abandoned, 3, "Nyx", "", false, ""},
    };
    for (const Case& c : cases) {
        door::SessionRecord record;
        record.start = 1000;
        record.end = 1252;
        record.node = c.node;
        record.alias = c.alias;
        record.outcome = c.outcome;
        record.fileName = c.fileName;
        const std::string line = door::FormatLogLine(record);
        int node = 0;
        std::string alias, fileName;
        ASSERT_EQ(door::ParseWrittenFileLine(line, node, alias, fileName), c.read) << line;
        if (!c.read) continue;
        EXPECT_EQ(node, c.node) << line;
        EXPECT_EQ(alias, c.aliasRead) << line;
        EXPECT_EQ(fileName, c.fileName) << line;
    }
}

TEST(DoorFiles, OnlyApplicationNamesAreTaken) {
    const std::pair<const char*, bool> cases[] = {
        {"NyxRay.APP", true},       {"NyxRay.A01", true},   {"NyxRay.A99", true},
        {"NyxRay.A00", false},      {".NyxRay.APP", false}, {"-x.APP", false},
        {"NyxRay.APP.part", false}, {"NyxRay.app", false},  {"NyxRay.A1", false},
        {"door.log", false},        {".APP", false},
    };
    for (const auto& [name, taken] : cases) EXPECT_EQ(inbox::IsApplicationFileName(name), taken) << name;
}

TEST(RateLimit, CountsOverASlidingWindow) {
    using namespace std::chrono_literals;
    inbox::RateLimit limit(3, 60s);
    const auto t0 = inbox::RateLimit::Clock::time_point{} + 1000s;
    EXPECT_EQ(limit.Take("a", t0), 0);
    EXPECT_EQ(limit.Take("a", t0 + 10s), 0);
    EXPECT_EQ(limit.Take("a", t0 + 20s), 0);
    EXPECT_EQ(limit.Take("a", t0 + 30s), 30);  // the first one leaves the window at t0 + 60 s
    EXPECT_EQ(limit.Take("b", t0 + 30s), 0);   // another key has its own count
    EXPECT_EQ(limit.Take("a", t0 + 60s), 0);
    EXPECT_EQ(limit.RetryAfter("a", t0 + 61s), 9);
    limit.Clear("a");
    EXPECT_EQ(limit.RetryAfter("a", t0 + 61s), 0);
}

}  // namespace
