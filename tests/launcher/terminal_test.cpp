// SPDX-License-Identifier: GPL-2.0-or-later
// The release launcher image on a terminal: the device key is read raw, without echo and without
// Enter, echo stays off until the child takes the terminal, and the terminal is as it was at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "launcher/package.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using namespace launchertest;

struct TerminalRun {
    std::string screen;
    int status;
    termios before;  // the terminal's settings before the start and after the end
    termios after;
};

// Starts `program` on a new terminal, calls `atMenu` once the menu shows, then types `keys`, collects
// the output until the launcher has ended.
TerminalRun RunOnTerminal(const std::string& program, const std::string& directory, const std::string& keys,
                          const std::function<void(pid_t, int terminal)>& atMenu = {}) {
    int terminal, line;
    TerminalRun run{{}, -1, {}, {}};
    if (openpty(&terminal, &line, nullptr, nullptr, nullptr) != 0) return run;
    // Our own hold on the terminal, to read its settings; the run's end shows as the launcher's exit.
    tcgetattr(line, &run.before);
    const pid_t pid = fork();
    if (pid == 0) {
        close(terminal);
        if (login_tty(dup(line)) != 0 || chdir(directory.c_str()) != 0) _exit(127);
        close(line);
        setenv("SHELL", "/bin/sh", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool typed = false;
    int status = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p = {terminal, POLLIN, 0};
        if (poll(&p, 1, ended ? 0 : 100) > 0) {
            char buffer[512];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;
            run.screen.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (ended) break;  // the last output has been read
        if (!typed && run.screen.find("[4] - None ") != std::string::npos) {
            if (atMenu) atMenu(pid, line);
            if (write(terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
            typed = true;
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    tcgetattr(line, &run.after);
    close(line);
    close(terminal);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The settings the tests look at: echo, line mode, signals from keys, CR to NL.
bool SameModes(const termios& a, const termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag;
}

// The real launcher part of the packaged program, with a child of our own behind it.
std::string PackWithChild(const ScratchDirectory& scratch, const std::string& script) {
    const Bytes child = ToBytes("#!/bin/sh\n" + script);
    const std::string program = scratch.path + "/vaskapp";
    WriteReleasePackage(std::string(VASK_BUILD_DIR) + "/vaskapp",
                        {static_cast<uint32_t>(child.size()), 0x000F, child, true, SmallModule()}, program);
    return program;
}

TEST(TerminalTest, KeyIsReadRawAndTheTerminalRestored) {
    ScratchDirectory scratch;
    const std::string evidence = scratch.path + "/evidence";
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(evidence);
    std::filesystem::create_directory(user);
    const std::string program = PackWithChild(scratch, "stty -a > '" + evidence + "/stty'\n");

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
        // The child finds the terminal's line mode, but echo stays off until it takes the terminal, so
        // that nothing typed meanwhile lands on the screen; at the end all is as it was.
        const Bytes stty = ReadFile(evidence + "/stty");
        const std::string modes(stty.begin(), stty.end());
        EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
        EXPECT_NE(modes.find(" -echo "), std::string::npos) << modes;
        EXPECT_TRUE(SameModes(run.after, run.before));
        EXPECT_TRUE(DirectoryEntries(user).empty());
    }
}

// Text typed right after an arrow key at the menu is the child's: only the sequence is drained.
TEST(TerminalTest, TextAfterAnEscapeSequenceReachesTheChild) {
    ScratchDirectory scratch;
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(user);
    const std::string program =
        PackWithChild(scratch, "stty -icanon min 0 time 10\nhead -c 5 > '" + scratch.path + "/rest'\n");
    for (const std::string arrow : {"\x1b[A", "\x1b[1;5A", "\x1bOP", "\x1b[[A"}) {
        SCOPED_TRACE(arrow.substr(1));
        const TerminalRun run = RunOnTerminal(program, user, arrow + "Quinn");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(ReadFile(scratch.path + "/rest"), ToBytes("Quinn"));
    }
}

// Stopped at the menu and continued, with the terminal put back into line mode meanwhile (as a shell
// does): the key is read raw again, without echo and without Enter.
TEST(TerminalTest, ContinuedAtTheMenuReadsRawAgain) {
    ScratchDirectory scratch;
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(user);
    const std::string program = PackWithChild(scratch, "touch '" + scratch.path + "/ran'\n");
    const TerminalRun run = RunOnTerminal(program, user, "4", [](pid_t pid, int line) {
        termios raw{};
        tcgetattr(line, &raw);
        kill(pid, SIGSTOP);
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        termios cooked = raw;
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        tcsetattr(line, TCSANOW, &cooked);
        kill(pid, SIGCONT);
        // Raw again once the launcher has run its handler.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        termios now{};
        while (tcgetattr(line, &now) == 0 && (now.c_lflag & ICANON) &&
               std::chrono::steady_clock::now() < giveUp)
            usleep(1000);
        EXPECT_FALSE(now.c_lflag & (ICANON | ECHO));
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::filesystem::exists(scratch.path + "/ran"));
    const size_t menu = run.screen.find("[4] - None ");
    ASSERT_NE(menu, std::string::npos);
    EXPECT_EQ(run.screen.substr(menu + 11), "\r\nPlease wait. . .") << "no echo of the key";
}

// A child killed outright cannot give the terminal back; the launcher does, and says what happened.
TEST(TerminalTest, ChildKilledOutrightLeavesTheTerminalUsable) {
    ScratchDirectory scratch;
    const std::string user = scratch.path + "/user";
    std::filesystem::create_directory(user);
    const std::string program = PackWithChild(
        scratch,
        "printf '\\033[?1049h\\033[?25l\\033]4;1;rgb:ff/00/00\\007'\nstty raw -echo\nkill -KILL $$\n");
    const TerminalRun run = RunOnTerminal(program, user, "4");
    EXPECT_EQ(run.status, 1);
    const size_t entered = run.screen.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    const std::string after = run.screen.substr(entered);
    for (const char* sequence : {"\x1b[?1049l", "\x1b]104", "\x1b[?25h"})
        EXPECT_NE(after.find(sequence), std::string::npos) << after;
    const std::string message = "\r\nThe child program ended abnormally.";
    ASSERT_GE(after.size(), message.size());
    EXPECT_EQ(after.substr(after.size() - message.size()), message);
    EXPECT_TRUE(SameModes(run.after, run.before));
    EXPECT_TRUE(DirectoryEntries(user).empty());
}

}  // namespace
