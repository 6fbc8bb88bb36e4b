// SPDX-License-Identifier: GPL-2.0-or-later
// The release launcher image on a terminal: the device key is read raw, without echo and without
// Enter, and the terminal is back in its normal mode before the child starts.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "launcher/package.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using namespace launchertest;

struct TerminalRun {
    std::string screen;
    int status;
};

// Starts `program` on a new terminal, types `keys` once the menu shows, collects the output.
TerminalRun RunOnTerminal(const std::string& program, const std::string& directory, const std::string& keys) {
    int terminal;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        setenv("SHELL", "/bin/sh", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    TerminalRun run{{}, -1};
    bool typed = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p = {terminal, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[512];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;  // the terminal's last user is gone
            run.screen.append(buffer, static_cast<size_t>(n));
        }
        if (!typed && run.screen.find("[4] - None ") != std::string::npos) {
            if (write(terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
            typed = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TerminalTest, KeyIsReadRawAndTheTerminalRestored) {
    ScratchDirectory scratch;
    const std::string evidence = scratch.path + "/evidence";
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(evidence);
    std::filesystem::create_directory(user);
    // The real launcher part of the packaged program, with a child of our own behind it.
    const Bytes child = ToBytes("#!/bin/sh\nstty -a > '" + evidence + "/stty'\n");
    const std::string program = scratch.path + "/vaskapp";
    WriteReleasePackage(std::string(VASK_BUILD_DIR) + "/vaskapp",
                        {static_cast<uint32_t>(child.size()), 0x000F, child, true, SmallModule()}, program);

    struct Case {
        std::string keys;
        const char* name;
    };
    const Case cases[] = {{"4", "no music"}, {"1", "Sound Blaster"}, {"\x1b[A", "an arrow key"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(evidence + "/stty");
        const TerminalRun run = RunOnTerminal(program, user, c.keys);
        EXPECT_EQ(run.status, 1);
        const size_t menu =
            run.screen.find("[1] - SoundBlaster [2] - PC Speeker [3] - Sound Source [4] - None ");
        ASSERT_NE(menu, std::string::npos) << run.screen;
        EXPECT_EQ(run.screen.substr(0, menu), "\x1b[H\x1b[2J") << "the screen is cleared first";
        // No echo of the key: the wait line follows the menu directly, on the next row.
        EXPECT_EQ(run.screen.substr(menu + 66), "\r\nPlease wait. . .");
        const Bytes stty = ReadFile(evidence + "/stty");
        const std::string modes(stty.begin(), stty.end());
        EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
        EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
        EXPECT_TRUE(DirectoryEntries(user).empty());
    }
}

}  // namespace
