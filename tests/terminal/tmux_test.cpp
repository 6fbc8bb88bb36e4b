// SPDX-License-Identifier: GPL-2.0-or-later
// The whole interview typed into the program in a real terminal emulator (tmux) with send-keys, read
// back with capture-pane; then the application file and the terminal left behind are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/machine_fixture.h"

// The process environment, handed to posix_spawnp so every tmux command runs with the test's own
// variables.
extern char** environ;

namespace {

// Runs a program and returns its output. A program that leaves a server behind (tmux new-session)
// must not capture: the server would hold the pipe open.
std::string Run(const std::vector<std::string>& args, bool capture = true) {
    // Both ends close on exec: the child keeps only the copy moved onto its standard output, and a
    // spawned tmux server inherits no pipe end. If the pipe cannot be made the result is "", the
    // same as no output, so HaveTmux then reports tmux as missing.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        // Without capture nothing in the child holds the write end, so the read loop below gets
        // end of file at once and only the waitpid waits, for the tmux client, which returns after
        // starting the server.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH; if it fails there is no child to read from or reap,
    // and the result is "".
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end or the read below would never see end of file.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while (!failed && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Reaps the child; its exit status is not used, only the text it printed.
    if (!failed) waitpid(pid, nullptr, 0);
    return out;
}

bool HaveTmux() {
    // command -v prints tmux's path when it is on PATH, so empty output means it is absent or the
    // shell could not be spawned.
    return !Run({"sh", "-c", "command -v tmux"}).empty();
}

// A tmux server on a socket of its own, named from the test process id, so separate test processes
// do not share a server; every command passes the same -L name. The session is always called "t".
class TmuxSession {
  public:
    TmuxSession(const std::string& command, int columns, int rows)
        : socket_("vasktest-" + std::to_string(getpid())) {
        // A detached session of the given size runs command; -f /dev/null keeps the user's tmux
        // configuration from changing keys or the display.
        Run({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "t", "-x",
             std::to_string(columns), "-y", std::to_string(rows), command},
            false);
        // The socket's path is asked for now so the destructor can remove the socket file after
        // the server is gone.
        socketPath_ = Run({"tmux", "-L", socket_, "display-message", "-p", "#{socket_path}"});
        if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
    ~TmuxSession() {
        Run({"tmux", "-L", socket_, "kill-server"});
        if (!socketPath_.empty()) unlink(socketPath_.c_str());
    }

    // capture-pane -p prints the pane's visible text, one line per row.
    std::string Capture() { return Run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "t"}); }

    // Waits until the screen shows marker (and not absent) and has stopped changing: the program waits.
    bool WaitSettled(const std::string& marker, const std::string& absent = "", int timeoutMs = 30000) {
        // Settled means two captures in a row that show marker without absent and are equal. A
        // capture that does not qualify resets last, so an older matching screen cannot count.
        // Matching screens are polled every 250 ms, others every 50 ms; for example, a screen
        // first matching at 1.0 s and unchanged at 1.25 s returns true then.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string last;
        while (std::chrono::steady_clock::now() < end) {
            const std::string now = Capture();
            const bool shows = now.find(marker) != std::string::npos &&
                               (absent.empty() || now.find(absent) == std::string::npos);
            if (shows && now == last) return true;
            last = shows ? now : "";
            std::this_thread::sleep_for(std::chrono::milliseconds(shows ? 250 : 50));
        }
        return false;
    }

    // Types keys written like a key script: text, and {Enter} {Esc} {F1} {F10} {Up} {Down} names.
    void Type(const std::string& keys) {
        size_t i = 0;
        while (i < keys.size()) {
            if (keys[i] == '{') {
                const size_t close = keys.find('}', i);
                std::string name = keys.substr(i + 1, close - i - 1);
                if (name == "Esc") name = "Escape";
                Run({"tmux", "-L", socket_, "send-keys", "-t", "t", name});
                i = close + 1;
            } else {
                const size_t next = keys.find('{', i);
                Run({"tmux", "-L", socket_, "send-keys", "-t", "t", "-l", keys.substr(i, next - i)});
                // With no further '{' the rest of keys went in one send and the loop ends.
                i = next == std::string::npos ? keys.size() : next;
            }
        }
    }

  private:
    std::string socket_;
    std::string socketPath_;
};

struct Step {
    const char* marker;  // shown once the program waits for these keys
    const char* absent;  // not shown then (the previous screen has gone)
    const char* keys;
};

// The interview of tests/data/e2e/full.keys, typed screen by screen.
const Step Interview[] = {
    {"general information", "",
     "Nyx Ray{Enter}Ada Vance{Enter}Detroit, MI{Enter}nyxray{Enter}313-555-0100{Enter}19{Enter}"
     "nyx@example.net{Enter}{F1}{F10}"},
    {"essay", "general information",
     "I draw ANSI and write code.{Enter}I would like to join VASK, "
     "100%.{Enter}{Enter}{Enter}Thanks.{F1}{F10}"},
    {"QUIT", "essay", "{Down}{Enter}"},
    {"musician application", "QUIT",
     "MOD, S3M{Enter}Dark ambient with{Enter}some breakbeats.{Enter}FastTracker 2{Enter}yes{Enter}no{Enter}"
     "3-5 minutes{Up}junk{Esc}"},
    {"are you sure you wish to abort?", "", "n{F10}"},
    {"QUIT", "musician application", "{Down}{Enter}"},
    {"programmer application", "QUIT", "Pascal, asm{Down}Text | 80x25 {F10}"},
    {"QUIT", "programmer application", "{Up}{Up}{Up}{Enter}"},
    {"now that your", "", "{Enter}"},
};

// The shell command saves the terminal settings before and after the program, prints its exit
// status and then sleeps, so the pane stays open with the final screen for capture-pane; the
// destructor kills the server.
TEST(TmuxInterview, WholeInterviewTypedInATerminalWritesTheFileAndRestoresTheTerminal) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string dir = vasktest::MakeTempDir("interview");
    const std::string command = "cd '" + dir + "' && stty -g > stty.before && VASK_DISPLAY=terminal '" +
                                VASK_BUILD_DIR +
                                "/appgen'; echo EXIT=$?; stty -g > stty.after; exec sleep 600";
    TmuxSession tmux(command, 80, 25);
    for (const Step& step : Interview) {
        // Each step's keys are typed only once its screen has settled, so no key reaches the
        // previous screen.
        ASSERT_TRUE(tmux.WaitSettled(step.marker, step.absent)) << step.marker << "\n" << tmux.Capture();
        tmux.Type(step.keys);
    }
    ASSERT_TRUE(tmux.WaitSettled("EXIT=")) << tmux.Capture();
    const std::string screen = tmux.Capture();
    // The credits start at the top of the captured pane.
    EXPECT_EQ(screen.find("VASK Productions Application Generator coded by:"), 0u) << screen;
    EXPECT_NE(screen.find("Copyright (c) 1996 by marrowby\nEXIT=0\n"), std::string::npos) << screen;
    EXPECT_EQ(vasktest::ReadFile(dir + "/NyxRay.APP"),
              vasktest::ReadFile(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/full.app"));
    // Equal stty -g output means the program gave back every terminal setting it changed.
    EXPECT_EQ(vasktest::ReadFile(dir + "/stty.after"), vasktest::ReadFile(dir + "/stty.before"));
}

TEST(TmuxInterview, SuspendAndResumeRedrawsAndInterruptRestores) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string dir = vasktest::MakeTempDir("suspend");
    // An interactive bash without startup files and with the prompt "$ " gives job control for
    // Ctrl-Z and fg and a prompt the waits can match.
    TmuxSession tmux("cd '" + dir + "' && PS1='$ ' exec bash --norc --noprofile -i", 80, 25);
    ASSERT_TRUE(tmux.WaitSettled("$"));
    // The program runs in a subshell so EXIT= is printed only after it ends.
    tmux.Type("stty -g > stty.before; (VASK_DISPLAY=terminal '" + std::string(VASK_BUILD_DIR) +
              "/appgen'; echo EXIT=$?){Enter}");
    ASSERT_TRUE(tmux.WaitSettled("general information")) << tmux.Capture();
    tmux.Type("Someone");
    ASSERT_TRUE(tmux.WaitSettled("Someone"));
    tmux.Type("{C-z}");
    // While stopped, the program's page must be gone and the shell's job notice shown; the
    // settings saved now must match those from before the start.
    ASSERT_TRUE(tmux.WaitSettled("Stopped", "general information")) << tmux.Capture();
    tmux.Type("stty -g > stty.stopped; fg{Enter}");
    ASSERT_TRUE(tmux.WaitSettled("Someone")) << tmux.Capture();
    tmux.Type("Else");
    ASSERT_TRUE(tmux.WaitSettled("SomeoneElse")) << tmux.Capture();
    tmux.Type("{C-c}");
    // 130 is 128 + SIGINT.
    ASSERT_TRUE(tmux.WaitSettled("EXIT=130")) << tmux.Capture();
    tmux.Type("stty -g > stty.after{Enter}");
    // Waiting for the prompt after the command ensures stty.after is written before it is read.
    ASSERT_TRUE(tmux.WaitSettled("$ stty -g > stty.after\n$"));
    EXPECT_EQ(vasktest::ReadFile(dir + "/stty.stopped"), vasktest::ReadFile(dir + "/stty.before"));
    EXPECT_EQ(vasktest::ReadFile(dir + "/stty.after"), vasktest::ReadFile(dir + "/stty.before"));
}

}  // namespace
