// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <utility>

#include "door/launcher_arguments.h"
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
          "--idle MINUTES", "--charset cp437|utf8", "--no-end-wait", "--help"})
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

}  // namespace
