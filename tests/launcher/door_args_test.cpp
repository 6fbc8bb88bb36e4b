// SPDX-License-Identifier: GPL-2.0-or-later
// The launcher as a door: the command line goes to the child, no menu, no music, the child's status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "door/launcher_arguments.h"
#include "launcher/door_args.h"
#include "launcher/run_sequence.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using namespace launchertest;

std::vector<char*> Argv(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

TEST(DoorArguments, PassedOnLineByLineOnlyForADoor) {
    struct Case {
        std::vector<std::string> arguments;
        bool door;
        const char* passed;
        bool help = false;
    };
    const std::string longValue(40000, 'x');
    const Case cases[] = {
        // No door: a variable left in the environment is emptied.
        {{"vaskapp"}, false, ""},
        {{"vaskapp", "-x"}, false, ""},
        {{"vaskapp", "stdio"}, false, ""},
        {{"vaskapp", "--help"}, true, "--help", true},
        {{"vaskapp", "--stdio", "--help"}, true, "--stdio\n--help", true},
        {{"vaskapp", "--stdio", "--out", "--helper"}, true, "--stdio\n--out\n--helper"},
        {{"vaskapp", "--stdio", "--out", "my dir", "", "--telnet"},
         true,
         "--stdio\n--out\nmy dir\n\n--telnet"},
        {{"vaskapp", "--stdio", ""}, true, "--stdio\n"},
        {{"vaskapp", "--stdio", "--out", longValue}, true, "--(command line too long)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "none");
        setenv(door::LauncherArgumentsVariable, "--left-over", 1);
        std::vector<std::string> arguments = c.arguments;
        std::vector<char*> argv = Argv(arguments);
        EXPECT_EQ(launcher::PassDoorArguments(static_cast<int>(arguments.size()), argv.data()), c.door);
        EXPECT_STREQ(std::getenv(door::LauncherArgumentsVariable), c.passed);
        EXPECT_EQ(launcher::DoorArgumentsAskForHelp(), c.help);
    }
    unsetenv(door::LauncherArgumentsVariable);
}

TEST(DoorArguments, ADoorRunHasNoMenuNoMusicAndEndsWithTheChildsStatus) {
    ScratchDirectory scratch;
    const std::string evidence = scratch.path + "/evidence";
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(evidence);
    std::filesystem::create_directory(user);
    setenv("SHELL", "/bin/sh", 1);
    unsetenv("VASK_START_PAGE");
    setenv(door::LauncherArgumentsVariable, "--stdio\n--telnet", 1);
    const Bytes child =
        EvidenceChild(evidence, "printf '%s' \"$VASK_DOOR_ARGS\" > '" + evidence + "/args'\n");
    const std::string package = scratch.path + "/vaskapp";
    WriteFile(package,
              BuildPackage({static_cast<uint32_t>(child.size()), 0x000F, child, true, ToBytes("music")}));

    LauncherRun run;
    {
        WorkingDirectory cwd(user);
        run = RunLauncherOn(package, "1", RecordingPlayer(), true);
    }
    unsetenv(door::LauncherArgumentsVariable);
    EXPECT_EQ(run.status, 7) << "the evidence child ends with 7";
    // Standard output is no terminal here, as a caller's connection is not: the line ends in CR LF.
    EXPECT_EQ(run.output, "\r\nPlease wait. . .");
    EXPECT_TRUE(PlayerCalls.empty()) << ::testing::PrintToString(PlayerCalls);
    const Bytes args = ReadFile(evidence + "/args");
    EXPECT_EQ(std::string(args.begin(), args.end()), "--stdio\n--telnet");
    const Bytes page = ReadFile(evidence + "/page");
    ASSERT_EQ(page.size(), 4002u) << "the cells, then the cursor";
    std::string row2;
    for (int column = 0; column < 16; ++column) row2.push_back(static_cast<char>(page[(80 + column) * 2]));
    EXPECT_EQ(row2, "Please wait. . .");
    EXPECT_EQ(page[0], ' ') << "row 1 is blank: no menu";
    EXPECT_TRUE(DirectoryEntries(user).empty());
}

// What the launcher itself cannot do (unpack or start the child) reaches the door's log, with the node
// the drop file gives; a killed child's end and a child's own failure are not the launcher's to log.
TEST(DoorArguments, TheLaunchersOwnFailureIsLogged) {
    ScratchDirectory scratch;
    const std::string log = scratch.path + "/door.log", package = scratch.path + "/vaskapp";
    const std::string doorSys = scratch.path + "/DOOR.SYS", door32 = scratch.path + "/DOOR32.SYS";
    std::string lines;
    for (int n = 1; n <= 52; ++n) lines += (n == 4 ? "7" : n == 11 ? " 12 " : "x") + std::string("\r\n");
    WriteFile(doorSys, ToBytes(lines));
    WriteFile(door32, ToBytes(lines));
    const Bytes child = ToBytes("#!/bin/sh\nexit 3\n");
    const Bytes whole = BuildPackage({static_cast<uint32_t>(child.size()), 0x000F, child, true, {}});
    const std::string time = "20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\+00:00 0m0s ";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool packed;
        const char* shell;
        std::string logged;  // a regular expression; empty: no line
        int status = launcher::DoorFailureStatus;
    } cases[] = {
        {"package missing",
         {"--doorsys", doorSys, "--log", log},
         false,
         "/bin/sh",
         time + "node 7 peer - pid [0-9]+ alias - start failed \\(Error opening '" + package + "'\\.\\)\n"},
        {"no interpreter",
         {"--log", log, "--door32", door32},
         true,
         "/nonexistent/sh",
         time + "node 12 peer - pid [0-9]+ alias - start failed \\(Error swapping child program\\.\\)\n"},
        {"drop file unreadable",
         {"--log", log, "--doorsys", scratch.path + "/none"},
         false,
         "/bin/sh",
         time + "node 0 peer - pid [0-9]+ alias - start failed \\(Error opening '.*'\\.\\)\n"},
        {"no log asked for", {"--doorsys", doorSys}, false, "/bin/sh", ""},
        {"the child's own end", {"--doorsys", doorSys, "--log", log}, true, "/bin/sh", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        std::filesystem::remove(package);
        if (c.packed) WriteFile(package, whole);
        setenv("SHELL", c.shell, 1);
        std::vector<std::string> arguments = {"vaskapp"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv = Argv(arguments);
        ASSERT_TRUE(launcher::PassDoorArguments(static_cast<int>(arguments.size()), argv.data()));
        // A key ends the five seconds the caller gets to read the report.
        EXPECT_EQ(RunLauncherOn(package, "x", RecordingPlayer(), true).status, c.status);
        std::string line;
        if (std::filesystem::exists(log)) {
            const Bytes written = ReadFile(log);
            line.assign(written.begin(), written.end());
        }
        if (c.logged.empty())
            EXPECT_EQ(line, "");
        else
            EXPECT_TRUE(std::regex_match(line, std::regex(c.logged))) << line;
    }
    // No door's arguments stay behind for the tests after.
    std::vector<std::string> plain = {"vaskapp"};
    launcher::PassDoorArguments(1, Argv(plain).data());
    unsetenv(door::LauncherArgumentsVariable);
    setenv("SHELL", "/bin/sh", 1);
}

}  // namespace
