// SPDX-License-Identifier: GPL-2.0-or-later
// The session log's line and its appending, and the session clock on a fake clock.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

door::SessionRecord R(std::time_t start, std::time_t end, int node, std::string alias,
                      door::SessionOutcome outcome, std::string fileName, std::string reason = "",
                      std::string note = "", std::string peer = "", int signal = 0) {
    door::SessionRecord record;
    record.start = start;
    record.end = end;
    record.node = node;
    record.peer = std::move(peer);
    record.pid = 4711;
    record.alias = std::move(alias);
    record.outcome = outcome;
    record.signal = signal;
    record.fileName = std::move(fileName);
    record.reason = std::move(reason);
    record.note = std::move(note);
    return record;
}

TEST_F(SessionLog, OneLinePerSession) {
    constexpr std::time_t start = 1797119999;  // 2026-12-12 23:59:59 UTC
    using door::SessionOutcome;
    struct Case {
        door::SessionRecord record;
        std::string line;
    };
    const std::string at = "2026-12-12T23:59:59+00:00 ";
    const Case cases[] = {
        {R(start - 252, start, 3, "Nyx Ray", SessionOutcome::FileWritten, "NyxRay.APP", "", "",
           "203.0.113.9"),
         at + "4m12s node 3 peer 203.0.113.9 pid 4711 alias \"Nyx Ray\" file written NyxRay.APP\n"},
        {R(start - 5, start, 1, "Nyx Ray", SessionOutcome::FileWritten, "NyxRay.A01", "", "", "2001:db8::1"),
         at + "0m5s node 1 peer 2001:db8::1 pid 4711 alias \"Nyx Ray\" file written NyxRay.A01\n"},
        {R(start - 61, start, 2, "x", SessionOutcome::Abandoned, "ignored.APP"),
         at + "1m1s node 2 peer - pid 4711 alias \"x\" abandoned\n"},
        // No handle yet: the alias is '-'.
        {R(start - 30, start, 2, "", SessionOutcome::HungUp, ""),
         at + "0m30s node 2 peer - pid 4711 alias - hang-up\n"},
        {R(start, start, 2, "", SessionOutcome::HalfClosed, ""),
         at + "0m0s node 2 peer - pid 4711 alias - half-close\n"},
        {R(start, start, 2, "", SessionOutcome::Stalled, ""),
         at + "0m0s node 2 peer - pid 4711 alias - stalled caller\n"},
        {R(start, start, 2, "", SessionOutcome::Hostile, ""),
         at + "0m0s node 2 peer - pid 4711 alias - hostile\n"},
        {R(start, start, 2, "", SessionOutcome::Busy, ""),
         at + "0m0s node 2 peer - pid 4711 alias - all nodes busy\n"},
        {R(start - 7, start, 2, "z", SessionOutcome::Signalled, "", "", "", "", 15),
         at + "0m7s node 2 peer - pid 4711 alias \"z\" signal 15\n"},
        {R(start - 3600, start, 0, "", SessionOutcome::TimedOut, ""),
         at + "60m0s node 0 peer - pid 4711 alias - time limit\n"},
        {R(start - 300, start, 4, "y", SessionOutcome::IdleTimedOut, ""),
         at + "5m0s node 4 peer - pid 4711 alias \"y\" idle limit\n"},
        {R(start - 9, start, 4, "y", SessionOutcome::FileError, "y.APP"),
         at + "0m9s node 4 peer - pid 4711 alias \"y\" file error y.APP\n"},
        // A hostile alias can neither break the line nor forge a second one, and is cut.
        {R(start, start, 5, "a\r\nfake \"line\x1b[2J" + std::string(100, 'z'), SessionOutcome::Abandoned, ""),
         at + "0m0s node 5 peer - pid 4711 alias \"a??fake ?line?[2J" + std::string(47, 'z') +
             "\" abandoned\n"},
        {R(start + 10, start, 5, "clock", SessionOutcome::Abandoned, ""),
         at + "0m0s node 5 peer - pid 4711 alias \"clock\" abandoned\n"},
        // C1 controls (0x9B is CSI to a Latin-1 terminal) go as the C0 ones do, and so does every byte a
        // UTF-8 reader would choke on: the log is plain ASCII.
        {R(start, start, 6,
           "\x9b"
           "2J\x85\x80\x9f\xe9\xa0",
           SessionOutcome::Abandoned, ""),
         at + "0m0s node 6 peer - pid 4711 alias \"?2J?????\" abandoned\n"},
        {R(start - 9, start, 4, "y", SessionOutcome::FileError, "", "Read-only file system"),
         at + "0m9s node 4 peer - pid 4711 alias \"y\" file error (Read-only file system)\n"},
        {R(start - 9, start, 4, "y", SessionOutcome::FileError, "y.APP", "write: No space\x1b[2J\x9b"),
         at + "0m9s node 4 peer - pid 4711 alias \"y\" file error y.APP (write: No space?[2J?)\n"},
        {R(start - 9, start, 4, "y", SessionOutcome::Abandoned, "", "", "no time limit\r\n."),
         at + "0m9s node 4 peer - pid 4711 alias \"y\" abandoned (no time limit??.)\n"},
        {R(start, start, 4, "y", SessionOutcome::HungUp, "", "", "", "\x1b[2J"),
         at + "0m0s node 4 peer ?[2J pid 4711 alias \"y\" hang-up\n"},
        {R(start - 5, start, 2, "y", SessionOutcome::StartFailed, "",
           "cannot use the folder 'apps': No such file or directory"),
         at + "0m5s node 2 peer - pid 4711 alias \"y\" start failed (cannot use the folder 'apps': No such "
              "file "
              "or directory)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(door::FormatLogLine(c.record), c.line);
}

// The end's time in the local zone, with its offset.
TEST(SessionLogTime, LocalTimeWithItsOffset) {
    struct Case {
        const char* zone;
        std::time_t when;
        const char* text;
    };
    const Case cases[] = {
        {"UTC", 1797119999, "2026-12-12T23:59:59+00:00"},
        {"Europe/Berlin", 1797119999, "2026-12-13T00:59:59+01:00"},
        {"Europe/Berlin", 1781049600, "2026-06-10T02:00:00+02:00"},
        {"America/St_Johns", 1797119999, "2026-12-12T20:29:59-03:30"},
    };
    const char* was = std::getenv("TZ");
    const std::string saved = was ? was : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(door::FormatLogTime(c.when), c.text);
    }
    if (was)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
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

// A disk that fills up in the middle of a line: the part that went out is cut back, and once there is
// room again the next session's line starts on a line of its own. A tiny tmpfs of our own where this
// process may mount one, else a file-size limit in its place.
TEST(SessionLogFull, ALineCutShortIsTakenBack) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vask-full-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "door.log").string();
    const std::string earlier = std::string(4095 - 40, 'e') + "\n";
    const std::string cutShort = "2026-12-13T16:05:23+00:00 0m8s node 1 alias \"Caller1\" hang-up\n";
    const std::string whole = "2026-12-13T16:05:38+00:00 0m9s node 2 alias \"Caller2\" hang-up\n";
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        const bool tmpfs = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                           mount("vask-full", folder.c_str(), "tmpfs", 0, "size=4k") == 0;
        rlimit limit{};
        if (!tmpfs) {
            signal(SIGXFSZ, SIG_IGN);  // as the program has it
            getrlimit(RLIMIT_FSIZE, &limit);
            rlimit small = limit;
            small.rlim_cur = 4096;
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        }
        if (door::AppendLogLine(log, earlier) != 0) _exit(3);
        const int full = door::AppendLogLine(log, cutShort);
        // Room again.
        if (tmpfs ? mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, "size=64k") != 0
                  : setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(4);
        if (door::AppendLogLine(log, whole) != 0) _exit(5);
        const std::string kept = ReadAll(log);
        const std::string report = (full != 0 ? "full " : "room ") + kept;
        if (write(result[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(6);
        _exit(0);
    }
    close(result[1]);
    std::string report;
    char buffer[8192];
    for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(result[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(report == "full " + earlier + whole)
        << report.substr(report.size() > 200 ? report.size() - 200 : 0);
    std::filesystem::remove_all(folder);
}

// A line someone else left without its end (an older program, a crash) is ended first.
TEST(SessionLogFull, AnUnendedLineIsEndedFirst) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vask-unended-" + std::to_string(getpid()) + ".log");
    std::ofstream(path) << "2026-12-13T16:05:23+00:00 0m8s node 1 al";
    ASSERT_EQ(door::AppendLogLine(path.string(), "next\n"), 0);
    EXPECT_EQ(ReadAll(path.string()), "2026-12-13T16:05:23+00:00 0m8s node 1 al\nnext\n");
    std::filesystem::remove(path);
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
