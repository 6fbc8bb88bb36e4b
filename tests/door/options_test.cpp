// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <utility>

#include "door/launcher_arguments.h"
#include "door/node_slots.h"
#include "door/options.h"

namespace {

using door::Charset;
using door::DropFileKind;

TEST(DoorOptions, GoodCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        bool door, help, stdio, telnet;
        DropFileKind kind;
        std::string dropFile, outDir, logFile;
        int idleMinutes;
        Charset charset;
        bool boardWait = true;
    };
    const Case cases[] = {
        {{}, false, false, false, false, DropFileKind::None, "", "", "", 5, Charset::Cp437},
        {{"--help"}, false, true, false, false, DropFileKind::None, "", "", "", 5, Charset::Cp437},
        {{"--stdio"}, true, false, true, false, DropFileKind::None, "", "", "", 5, Charset::Cp437},
        {{"--stdio", "--telnet", "--idle", "2"},
         true,
         false,
         true,
         true,
         DropFileKind::None,
         "",
         "",
         "",
         2,
         Charset::Cp437},
        {{"--door32", "/bbs/node3/door32.sys", "--out", "/srv/apps", "--log", "/srv/apps/door.log"},
         true,
         false,
         false,
         false,
         DropFileKind::Door32,
         "/bbs/node3/door32.sys",
         "/srv/apps",
         "/srv/apps/door.log",
         5,
         Charset::Cp437},
        {{"--doorsys", "DOOR.SYS", "--charset", "utf8", "--telnet"},
         true,
         false,
         false,
         true,
         DropFileKind::DoorSys,
         "DOOR.SYS",
         "",
         "",
         5,
         Charset::Utf8},
        {{"--stdio", "--charset", "cp437", "--idle", "1440"},
         true,
         false,
         true,
         false,
         DropFileKind::None,
         "",
         "",
         "",
         1440,
         Charset::Cp437},
        // Boards that pipe the standard streams still write a DOOR32.SYS for the names and times.
        {{"--door32", "door32.sys", "--stdio"},
         true,
         false,
         true,
         false,
         DropFileKind::Door32,
         "door32.sys",
         "",
         "",
         5,
         Charset::Cp437},
        {{"--door32", "door32.sys", "--stdio", "--no-end-wait"},
         true,
         false,
         true,
         false,
         DropFileKind::Door32,
         "door32.sys",
         "",
         "",
         5,
         Charset::Cp437,
         false},
        // A value that looks like an option is still the value.
        {{"--stdio", "--out", "--log"},
         true,
         false,
         true,
         false,
         DropFileKind::None,
         "",
         "--log",
         "",
         5,
         Charset::Cp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const door::ParsedOptions parsed = door::ParseDoorOptions(c.arguments);
        ASSERT_EQ(parsed.error, "");
        const door::DoorOptions& o = parsed.options;
        EXPECT_EQ(o.door, c.door);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.stdio, c.stdio);
        EXPECT_EQ(o.telnet, c.telnet);
        EXPECT_EQ(o.dropFileKind, c.kind);
        EXPECT_EQ(o.dropFile, c.dropFile);
        EXPECT_EQ(o.outDir, c.outDir);
        EXPECT_EQ(o.logFile, c.logFile);
        EXPECT_EQ(o.idleSeconds, c.idleMinutes * 60);
        EXPECT_EQ(o.charset, c.charset);
        EXPECT_EQ(o.boardWait, c.boardWait);
        // Only a --charset given overrides what each caller's terminal decodes.
        EXPECT_EQ(o.charsetChosen,
                  std::find(c.arguments.begin(), c.arguments.end(), "--charset") != c.arguments.end());
    }
}

TEST(DoorOptions, BadCommandLinesNameTheFault) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-h"}, "unknown option '-h'"},
        {{"stdio"}, "unknown option 'stdio'"},
        {{"--door32"}, "option --door32 needs a value"},
        {{"--stdio", "--out"}, "option --out needs a value"},
        {{"--stdio", "--log", ""}, "option --log needs a value"},
        {{"--stdio", "--idle", "0"}, "--idle takes minutes from 0.1 to 1440, not '0'"},
        {{"--stdio", "--idle", "1441"}, "--idle takes minutes from 0.1 to 1440, not '1441'"},
        {{"--stdio", "--idle", "-3"}, "--idle takes minutes from 0.1 to 1440, not '-3'"},
        {{"--stdio", "--idle", "5m"}, "--idle takes minutes from 0.1 to 1440, not '5m'"},
        {{"--stdio", "--idle", "0.05"}, "--idle takes minutes from 0.1 to 1440, not '0.05'"},
        {{"--stdio", "--idle", "0.0"}, "--idle takes minutes from 0.1 to 1440, not '0.0'"},
        {{"--stdio", "--idle", "1."}, "--idle takes minutes from 0.1 to 1440, not '1.'"},
        {{"--stdio", "--idle", ".5"}, "--idle takes minutes from 0.1 to 1440, not '.5'"},
        {{"--stdio", "--idle", "1440.1"}, "--idle takes minutes from 0.1 to 1440, not '1440.1'"},
        {{"--stdio", "--idle", "99999999999"}, "--idle takes minutes from 0.1 to 1440, not '99999999999'"},
        {{"--stdio", "--charset", "latin1"}, "--charset is cp437 or utf8, not 'latin1'"},
        {{"--stdio", "--nodes", "0/1"},
         "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '0/1'"},
        {{"--stdio", "--nodes", "8/"},
         "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '8/'"},
        {{"--stdio", "--nodes", "8/2/1"},
         "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '8/2/1'"},
        {{"--stdio", "--nodes", "1001"},
         "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '1001'"},
        {{"--stdio", "--nodes", "-4"},
         "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '-4'"},
        {{"--telnet"}, "a door needs its connection: --door32 FILE, --doorsys FILE or --stdio"},
        {{"--out", "/tmp"}, "a door needs its connection: --door32 FILE, --doorsys FILE or --stdio"},
        {{"--door32", "a", "--doorsys", "b"}, "only one of --door32 and --doorsys may be given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(door::ParseDoorOptions(c.arguments).error, c.error);
    }
}

TEST(DoorOptions, UsageNamesEveryOption) {
    const std::string usage = door::DoorUsage("vaskapp");
    EXPECT_EQ(usage.rfind("Usage: vaskapp [OPTION]...\n", 0), 0u);
    for (const char* option :
         {"--door32 FILE", "--doorsys FILE", "--stdio", "--telnet", "--out DIR", "--log FILE",
          "--idle MINUTES", "--charset cp437|utf8", "--no-end-wait", "--nodes TOTAL/PER-CALLER", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(DoorOptions, ArgumentsComeFromTheLauncherOnlyWithoutOwnOnes) {
    const char passed[] = "--stdio\n--out\nmy dir\n\n--telnet";
    char program[] = "appgen";
    char own[] = "--help";
    char* withOwn[] = {program, own, nullptr};
    bool fromLauncher = true;
    EXPECT_EQ(door::ProgramArguments(2, withOwn, passed, fromLauncher), std::vector<std::string>{"--help"});
    EXPECT_FALSE(fromLauncher);

    char* alone[] = {program, nullptr};
    EXPECT_EQ(door::ProgramArguments(1, alone, passed, fromLauncher),
              (std::vector<std::string>{"--stdio", "--out", "my dir", "", "--telnet"}));
    EXPECT_TRUE(fromLauncher);
    for (const char* nothing : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_TRUE(door::ProgramArguments(1, alone, nothing, fromLauncher).empty());
        EXPECT_FALSE(fromLauncher);
    }
}

TEST(DoorOptions, IdleTakesTenthsOfAMinute) {
    const std::pair<const char*, int> cases[] = {
        {"0.1", 6}, {"0.5", 30}, {"2", 120}, {"2.5", 150}, {"1440", 86400}};
    for (const auto& [text, seconds] : cases) {
        const auto parsed = door::ParseDoorOptions({"--stdio", "--idle", text});
        EXPECT_EQ(parsed.error, "") << text;
        EXPECT_EQ(parsed.options.idleSeconds, seconds) << text;
    }
}

TEST(NodeCaps, TotalAndPerCaller) {
    struct Case {
        const char* text;
        int total, perSource;
    };
    const Case cases[] = {
        {"16/4", 16, 4}, {"8", 8, 8}, {"1/1", 1, 1}, {"1000/1000", 1000, 1000}, {"3/5", 3, 5}};
    for (const Case& c : cases) {
        door::NodeCaps caps;
        ASSERT_TRUE(door::ParseNodeCaps(c.text, caps)) << c.text;
        EXPECT_EQ(caps.total, c.total) << c.text;
        EXPECT_EQ(caps.perSource, c.perSource) << c.text;
    }
    EXPECT_EQ(door::ParseDoorOptions({"--stdio", "--telnet"}).options.nodes.total, 16);
    EXPECT_EQ(door::ParseDoorOptions({"--stdio", "--telnet"}).options.nodes.perSource, 4);
}

// Each claim stands for a session's process: this one holds them all until it ends.
TEST(NodeCaps, NodesUpToTheCapsAndFreedWithTheProcess) {
    const std::string scope = "test-" + std::to_string(getpid());
    const door::NodeCaps caps{3, 2};
    const std::pair<const char*, int> claims[] = {
        {"192.0.2.1", 1}, {"192.0.2.1", 2}, {"192.0.2.1", 0},  // its share taken
        {"192.0.2.2", 3}, {"192.0.2.3", 0},                    // all taken
        {"", 0},
    };
    for (const auto& [peer, node] : claims) EXPECT_EQ(door::ClaimNode(scope, peer, caps), node) << peer;
    EXPECT_EQ(door::ClaimNode(scope + "-other", "192.0.2.1", caps), 1) << "another server counts apart";
    // A process that ended, however, gives its node back.
    const std::string freed = scope + "-freed";
    const pid_t child = fork();
    if (child == 0) _exit(door::ClaimNode(freed, "192.0.2.9", {1, 1}) == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(door::ClaimNode(freed, "192.0.2.9", {1, 1}), 1);
}

}  // namespace
