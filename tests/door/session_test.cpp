// SPDX-License-Identifier: GPL-2.0-or-later
// The session log's line and its appending, and the session clock on a fake clock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/session_clock.h"
#include "door/session_log.h"

namespace {

class UtcZone : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

using SessionLog = UtcZone;

door::SessionRecord R(std::time_t start, std::time_t end, int node, std::string alias,
                      door::SessionOutcome outcome, std::string fileName, std::string reason = "",
                      std::string note = "") {
    return {start,          end, node, std::move(alias), outcome, std::move(fileName), std::move(reason),
            std::move(note)};
}

TEST_F(SessionLog, OneLinePerSession) {
    constexpr std::time_t start = 1797119999;  // 2026-12-12 23:59:59 UTC
    struct Case {
        door::SessionRecord record;
        std::string line;
    };
    const Case cases[] = {
        {R(start, start + 252, 3, "Nyx Ray", door::SessionOutcome::FileWritten, "NyxRay.APP"),
         "2026-12-12 23:59:59 node 3 alias \"Nyx Ray\" file written NyxRay.APP 4m12s\n"},
        {R(start, start + 5, 1, "Nyx Ray", door::SessionOutcome::FileWritten, "NyxRay.A01"),
         "2026-12-12 23:59:59 node 1 alias \"Nyx Ray\" file written NyxRay.A01 0m5s\n"},
        {R(start, start + 61, 2, "x", door::SessionOutcome::Abandoned, "ignored.APP"),
         "2026-12-12 23:59:59 node 2 alias \"x\" abandoned 1m1s\n"},
        {R(start, start + 30, 2, "x", door::SessionOutcome::ConnectionLost, ""),
         "2026-12-12 23:59:59 node 2 alias \"x\" connection lost 0m30s\n"},
        {R(start, start + 3600, 0, "", door::SessionOutcome::TimedOut, ""),
         "2026-12-12 23:59:59 node 0 alias \"\" timed out 60m0s\n"},
        {R(start, start + 300, 4, "y", door::SessionOutcome::IdleTimedOut, ""),
         "2026-12-12 23:59:59 node 4 alias \"y\" timed out (idle) 5m0s\n"},
        {R(start, start + 9, 4, "y", door::SessionOutcome::FileError, "y.APP"),
         "2026-12-12 23:59:59 node 4 alias \"y\" file error y.APP 0m9s\n"},
        // A hostile alias can neither break the line nor forge a second one, and is cut.
        {R(start, start, 5, "a\r\nfake \"line\x1b[2J" + std::string(100, 'z'),
           door::SessionOutcome::Abandoned, ""),
         "2026-12-12 23:59:59 node 5 alias \"a??fake ?line?[2J" + std::string(47, 'z') +
             "\" abandoned 0m0s\n"},
        {R(start, start - 10, 5, "clock", door::SessionOutcome::Abandoned, ""),
         "2026-12-12 23:59:59 node 5 alias \"clock\" abandoned 0m0s\n"},
        // C1 controls (0x9B is CSI to a Latin-1 terminal) go as the C0 ones do; other high bytes stay.
        {R(start, start, 6,
           "\x9b"
           "2J\x85\x80\x9f\xe9\xa0",
           door::SessionOutcome::Abandoned, ""),
         "2026-12-12 23:59:59 node 6 alias \"?2J???\xe9\xa0\" abandoned 0m0s\n"},
        {R(start, start + 9, 4, "y", door::SessionOutcome::FileError, "", "Read-only file system"),
         "2026-12-12 23:59:59 node 4 alias \"y\" file error (Read-only file system) 0m9s\n"},
        {R(start, start + 9, 4, "y", door::SessionOutcome::FileError, "y.APP", "write: No space\x1b[2J\x9b"),
         "2026-12-12 23:59:59 node 4 alias \"y\" file error y.APP (write: No space?[2J?) 0m9s\n"},
        {R(start, start + 5, 2, "y", door::SessionOutcome::StartFailed, "",
           "cannot use the folder 'apps': No such file or directory"),
         "2026-12-12 23:59:59 node 2 alias \"y\" start failed (cannot use the folder 'apps': No such file or "
         "directory) 0m5s\n"},
        {R(start, start + 9, 4, "y", door::SessionOutcome::Abandoned, "", "", "no time limit\r\n."),
         "2026-12-12 23:59:59 node 4 alias \"y\" abandoned (no time limit??.) 0m9s\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(door::FormatLogLine(c.record), c.line);
}

TEST_F(SessionLog, NodesAppendingAtOnceNeverMixTheirLines) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vask-log-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(path);
    constexpr int Nodes = 8, LinesEach = 200;
    std::vector<pid_t> children;
    for (int node = 1; node <= Nodes; ++node) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0; i < LinesEach; ++i) {
                const door::SessionRecord record =
                    R(0, 0, node, std::string(100, static_cast<char>('a' + node)),
                      door::SessionOutcome::Abandoned, "");
                if (door::AppendLogLine(path.string(), door::FormatLogLine(record)) != 0) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream in(path);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        const size_t quote = line.find('"');
        ASSERT_NE(quote, std::string::npos) << line;
        const std::string alias = line.substr(quote + 1, 64);
        EXPECT_EQ(alias, std::string(64, alias[0])) << line;
    }
    EXPECT_EQ(count, Nodes * LinesEach);
    std::filesystem::remove(path);
    EXPECT_EQ(door::AppendLogLine("/nonexistent-folder/x.log", "x\n"), ENOENT);
}

TEST(SessionClock, WarnsOnceThenEnds) {
    using door::ClockEvent;
    constexpr int64_t Minute = 60000;
    struct Step {
        int64_t atMs;
        bool key;
        ClockEvent expected;
    };
    struct Case {
        const char* what;
        int minutesLeft, idleMinutes;  // whole minutes here; the clock takes seconds
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"idle: a warning 30 s before, then the end",
         0,
         5,
         {{0, false, ClockEvent::None},
          {5 * Minute - 30001, false, ClockEvent::None},
          {5 * Minute - 30000, false, ClockEvent::IdleWarning},
          {5 * Minute - 20000, false, ClockEvent::None},
          {5 * Minute - 1, false, ClockEvent::None},
          {5 * Minute, false, ClockEvent::IdleUp},
          {6 * Minute, false, ClockEvent::IdleUp}}},
        {"a key resets the idle clock and its warning",
         0,
         1,
         {{40000, false, ClockEvent::IdleWarning},
          {50000, true, ClockEvent::None},
          {50000 + Minute - 30001, false, ClockEvent::None},
          {50000 + Minute - 30000, false, ClockEvent::IdleWarning},
          {50000 + Minute, false, ClockEvent::IdleUp}}},
        {"time left: a warning a minute before, then the end",
         3,
         60,
         {{2 * Minute - 1, true, ClockEvent::None},
          {2 * Minute, true, ClockEvent::TimeWarning},
          {2 * Minute + 10, true, ClockEvent::None},
          {3 * Minute, true, ClockEvent::TimeUp}}},
        {"keys never extend the time left",
         2,
         60,
         {{Minute + 1, true, ClockEvent::TimeWarning}, {2 * Minute, true, ClockEvent::TimeUp}}},
        {"one minute left warns at once",
         1,
         5,
         {{0, false, ClockEvent::TimeWarning}, {Minute, false, ClockEvent::TimeUp}}},
        {"time up wins over idle",
         1,
         1,
         {{0, false, ClockEvent::TimeWarning}, {Minute, false, ClockEvent::TimeUp}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door::SessionClock clock(0, c.minutesLeft, c.idleMinutes * 60);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            if (step.key) clock.KeyPressed(step.atMs);
            EXPECT_EQ(clock.Check(step.atMs), step.expected);
        }
    }
}

TEST(SessionClock, TellsHowLongToSleep) {
    door::SessionClock clock(1000, 0, 60);
    EXPECT_EQ(clock.MsUntilNext(1000), 30000);
    EXPECT_EQ(clock.Check(31000), door::ClockEvent::IdleWarning);
    EXPECT_EQ(clock.MsUntilNext(31000), 30000);
    EXPECT_EQ(clock.MsUntilNext(70000), 0);
    door::SessionClock timed(0, 2, 3600);
    EXPECT_EQ(timed.MsUntilNext(0), 60000);
}

}  // namespace
