// SPDX-License-Identifier: GPL-2.0-or-later
// The launcher's whole run: menu, key table, child through SHELL, every failure message, cleanup on
// every path, signals while the child runs.
#include "launcher/run_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "launcher/device_menu.h"
#include "launcher/package.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using namespace launchertest;

constexpr char Menu[] = "[1] - SoundBlaster [2] - PC Speeker [3] - Sound Source [4] - None ";
constexpr char Wait[] = "\nPlease wait. . .";

// A user's working directory with a package in it, a place for the child's evidence, SHELL set.
class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SHELL", "/bin/sh", 1);
        unsetenv("VASK_START_PAGE");
        evidence = scratch.path + "/evidence";
        user = scratch.path + "/user dir";
        std::filesystem::create_directory(evidence);
        std::filesystem::create_directory(user);
        package = scratch.path + "/vaskapp";
        PlayerResult = launcher::MusicPlaying;
    }
    void TearDown() override { unsetenv("VASK_START_PAGE"); }

    void Pack(uint16_t mask = 0x000F, const std::string& extra = "", Bytes music = ToBytes("music")) {
        const Bytes child = EvidenceChild(evidence, extra);
        WriteFile(package, BuildPackage({static_cast<uint32_t>(child.size()), mask, child, true, music}));
    }

    LauncherRun Run(const std::string& keys) {
        WorkingDirectory cwd(user);
        return RunLauncherOn(package, keys, RecordingPlayer());
    }

    bool ChildRan() { return std::filesystem::exists(evidence + "/cwd"); }
    std::string Evidence(const char* name) {
        const Bytes b = ReadFile(evidence + "/" + name);
        return std::string(b.begin(), b.end());
    }
    // Nothing of the run is left in the user's directory.
    void ExpectClean() { EXPECT_TRUE(DirectoryEntries(user).empty()); }

    ScratchDirectory scratch;
    std::string evidence, user, package;
};

TEST_F(RunTest, MenuOfEachMask) {
    struct Case {
        uint16_t mask;
        std::string row;
    };
    const Case cases[] = {
        {0x000F, Menu},
        {0x0005, "[1] - SoundBlaster [3] - Sound Source "},
        {0x0000, ""},
        {0xFFF2, "[2] - PC Speeker "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Pack(c.mask);
        const LauncherRun run = Run("4");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.row + Wait);
        // The page the child starts from: row 1 the menu, row 2 the wait line, the rest blank; then
        // the cursor, 1-based, behind the wait line.
        const std::string page = Evidence("page");
        ASSERT_EQ(page.size(), 4002u);
        EXPECT_EQ(page.substr(4000), std::string("\x11\x02"));
        std::string row1, row2;
        for (int column = 0; column < 80; ++column) {
            row1 += page[column * 2];
            row2 += page[160 + column * 2];
            EXPECT_EQ(page[column * 2 + 1], 0x07);
        }
        EXPECT_EQ(row1, c.row + std::string(80 - c.row.size(), ' '));
        EXPECT_EQ(row2, "Please wait. . ." + std::string(64, ' '));
        for (size_t i = 320; i < 4000; i += 2) {
            EXPECT_EQ(page[i], ' ');
            EXPECT_EQ(page[i + 1], 0x07);
        }
        ExpectClean();
    }
    EXPECT_EQ(std::string(Menu).size(), 66u);
    EXPECT_EQ(std::string("[1] - SoundBlaster [3] - Sound Source ").size(), 38u);
}

TEST_F(RunTest, KeyTable) {
    struct Case {
        std::string key;
        int device;  // -1: the player is never called
    };
    const Case cases[] = {
        {"1", 7}, {"2", 0},  {"3", 11},   {"4", -1},
        {"a", 1}, {"\r", 1}, {"\x1b", 1}, {std::string(1, '\0') + "H", 1},
        {"5", 1}, {"", 1},  // the end of the input reads as a zero byte
    };
    Pack(0x0001);  // the mask plays no part in the keys
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const LauncherRun run = Run(c.key);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(ChildRan());
        if (c.device < 0) {
            EXPECT_TRUE(PlayerCalls.empty());
        } else {
            const std::vector<std::string> expected = {"init", "volumes 255 255 255 255",
                                                       "play MUSIC.SWP 4 0 10000 " + std::to_string(c.device),
                                                       "stop"};
            EXPECT_EQ(PlayerCalls, expected);
        }
        ExpectClean();
        std::filesystem::remove(evidence + "/cwd");
    }
}

TEST_F(RunTest, ChildRunsInTheUsersDirectoryThroughTheShell) {
    // An interpreter that, like fish or csh, knows no $0 for -c and expands only variables; it records
    // the command it was given, which must not hold the path.
    const std::string plainShell = scratch.path + "/plainsh";
    WriteFile(plainShell, ToBytes("#!/bin/sh\n[ \"$1\" = -c ] || exit 9\nprintf %s \"$2\" > '" + evidence +
                                  "/command'\nexec \"$VASK_CHILD\"\n"));
    std::filesystem::permissions(plainShell, std::filesystem::perms::owner_all);
    for (const std::string shell : {"/bin/sh", "/bin/bash", plainShell.c_str()}) {
        SCOPED_TRACE(shell);
        setenv("SHELL", shell.c_str(), 1);
        // The child leaves a file of its own, as the application file; that one stays.
        Pack(0x000F, "echo app > APPLICANT.APP\n");
        const LauncherRun run = Run("4");
        EXPECT_EQ(run.status, 1) << "the child's status 7 is not looked at";
        EXPECT_EQ(Evidence("cwd"), std::filesystem::canonical(user).string() + "\n");
        // bash hands the child its path made absolute; the others as given.
        EXPECT_NE(Evidence("argv0").find("/.vaskrun-"), std::string::npos) << Evidence("argv0");
        EXPECT_EQ(DirectoryEntries(user), std::vector<std::string>{"APPLICANT.APP"});
        std::filesystem::remove(user + "/APPLICANT.APP");
    }
    EXPECT_EQ(Evidence("command"), "exec \"$VASK_CHILD\"");
}

TEST_F(RunTest, FailureMessages) {
    struct Case {
        const char* name;
        int playerResult;
        const char* shell;  // nullptr: unset
        std::string message;
        bool childRuns;
        std::vector<std::string> calls;
        int status = 1;
    };
    const std::vector<std::string> played = {"init", "volumes 255 255 255 255", "play MUSIC.SWP 4 0 10000 7"};
    std::vector<std::string> stopped = played;
    stopped.push_back("stop");
    const Case cases[] = {
        {"unreadable music", launcher::MusicUnreadable, "/bin/sh", "\nError reading music file.", false,
         played},
        {"no memory", launcher::MusicNoMemory, "/bin/sh", "\nUnable to allocate memory for music file.",
         false, played},
        {"already playing goes on", launcher::MusicAlreadyPlaying, "/bin/sh", "", true, stopped},
        // Without libopenmpt the package runs on without music, after one line saying what to install.
        {"no libopenmpt", launcher::MusicNoLibrary, "/bin/sh",
         "\nMusic needs libopenmpt0 (sudo apt install libopenmpt0).", true, stopped},
        // A child that never started is not the normal end's status.
        {"SHELL unset", launcher::MusicPlaying, nullptr, "\nError swapping child program.", false, stopped,
         127},
        {"SHELL empty", launcher::MusicPlaying, "", "\nError swapping child program.", false, stopped, 127},
        {"SHELL missing", launcher::MusicPlaying, "/nonexistent/sh", "\nError swapping child program.", false,
         stopped, 127},
    };
    Pack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerResult = c.playerResult;
        if (c.shell)
            setenv("SHELL", c.shell, 1);
        else
            unsetenv("SHELL");
        const LauncherRun run = Run("1");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, std::string(Menu) + Wait + c.message);
        EXPECT_EQ(ChildRan(), c.childRuns);
        EXPECT_EQ(PlayerCalls, c.calls);
        ExpectClean();
        std::filesystem::remove(evidence + "/cwd");
    }
}

TEST_F(RunTest, PackageFailuresRunNothing) {
    struct Case {
        const char* name;
        bool present;
        Bytes package;
        std::string message;  // %s: the package path
    };
    const Bytes child = ToBytes("#!/bin/sh\ntouch ran\n");
    const Case cases[] = {
        {"package missing", false, {}, "\nError opening '%s'."},
        {"header cut short", true, Bytes(formats::PayloadOffset + 3, 0), "\nError reading '%s'."},
        {"child cut short", true, BuildPackage({100, 0x000F, child, false, {}}), "\nError reading '%s'."},
        {"no separator", true, BuildPackage({static_cast<uint32_t>(child.size()), 0x000F, child, false, {}}),
         "\nError reading '%s'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(package);
        if (c.present) WriteFile(package, c.package);
        const LauncherRun run = Run("4");
        std::string message = c.message;
        message.replace(message.find("%s"), 2, package);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, message);
        EXPECT_TRUE(PlayerCalls.empty());
        ExpectClean();
    }
}

// The run's folder lies in the first of $XDG_RUNTIME_DIR, $TMPDIR and /tmp that takes it, never in the
// working directory, which may be gone or closed to the board's user.
TEST_F(RunTest, RunDirectoryOutsideTheWorkingDirectory) {
    Pack();
    const std::string runtime = scratch.path + "/runtime", tmp = scratch.path + "/tmp";
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(tmp);
    const std::string missing = scratch.path + "/missing";
    const struct {
        const char* what;
        const char* runtimeDir;
        const char* tmpDir;
        std::string base;
    } cases[] = {
        {"the runtime folder first", runtime.c_str(), tmp.c_str(), runtime},
        {"no runtime folder", nullptr, tmp.c_str(), tmp},
        {"a runtime folder that is not there", missing.c_str(), tmp.c_str(), tmp},
        {"relative names are not taken", "runtime", "tmp", "/tmp"},
        {"neither", nullptr, nullptr, "/tmp"},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> savedRuntime = saved("XDG_RUNTIME_DIR"), savedTmp = saved("TMPDIR");
    const auto set = [](const char* name, const char* value) {
        value ? setenv(name, value, 1) : unsetenv(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set("XDG_RUNTIME_DIR", c.runtimeDir);
        set("TMPDIR", c.tmpDir);
        // A working directory that has been removed: nothing can be created in it.
        const std::string gone = scratch.path + "/gone";
        std::filesystem::create_directory(gone);
        WorkingDirectory cwd(gone);
        std::filesystem::remove(gone);
        const LauncherRun run = RunLauncherOn(package, "4", RecordingPlayer());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
        const std::string child = Evidence("argv0").substr(0, Evidence("argv0").find('\n'));
        EXPECT_EQ(child.rfind(c.base + "/.vaskrun-", 0), 0u) << child;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(child).parent_path())) << "removed";
    }
    set("XDG_RUNTIME_DIR", savedRuntime ? savedRuntime->c_str() : nullptr);
    set("TMPDIR", savedTmp ? savedTmp->c_str() : nullptr);
    EXPECT_TRUE(DirectoryEntries(runtime).empty());
    EXPECT_TRUE(DirectoryEntries(tmp).empty());
}

// Limits that make the extraction fail part way, in a forked launcher.
void FewFiles() {
    // The package and the child file open, the music file cannot.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const rlimit limit = {5, 5};
    setrlimit(RLIMIT_NOFILE, &limit);
}

// SIGXFSZ keeps its default action: the launcher itself must ignore it to see the failed write.
void SmallFiles() {
    const rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(RunTest, ExtractionFailuresLeaveNothing) {
    struct Case {
        const char* name;
        size_t childBytes;
        size_t musicBytes;
        void (*prepare)();
        std::string message;
    };
    const Case cases[] = {
        {"music file cannot be created", 10, 10, FewFiles, "\nError opening music swap file."},
        {"disk full while writing the child", 5000, 10, SmallFiles,
         Wait + std::string("\nError writing swap file.")},
        {"disk full while writing the music", 10, 5000, SmallFiles,
         Wait + std::string("\nError writing music swap file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(package, BuildPackage({static_cast<uint32_t>(c.childBytes), 0x0008,
                                         Bytes(c.childBytes, 'c'), true, Bytes(c.musicBytes, 'm')}));
        WorkingDirectory cwd(user);
        const LauncherRun run = RunLauncherForked(package, "4", c.prepare);
        EXPECT_EQ(run.status, 1);
        const bool menuShown = c.prepare == SmallFiles;
        EXPECT_EQ(run.output, (menuShown ? "[4] - None " : "") + c.message);
        ExpectClean();
    }
}

TEST_F(RunTest, SignalWhileTheChildRuns) {
    // The child passes the signal to the launcher; the launcher hands it back to the child and waits
    // for it before it cleans up.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF}) {
        SCOPED_TRACE(signal);
        const std::string number = std::to_string(signal);
        Pack(0x000F, "trap 'echo " + number + " > \"" + evidence + "/trapped\"; exit 3' " + number +
                         "\nkill -" + number + " $PPID\nwhile :; do sleep 0.01; done\n");
        const LauncherRun run = Run("1");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Evidence("trapped"), number + "\n");
        EXPECT_EQ(PlayerCalls.back(), "stop");
        EXPECT_EQ(run.output, std::string(Menu) + Wait);
        ExpectClean();
        std::filesystem::remove(evidence + "/trapped");
    }
    // The launcher's own handling is gone afterwards.
    for (int signal : {SIGTERM, SIGUSR1, SIGPIPE, SIGXFSZ, SIGCONT}) {
        struct sigaction now;
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(RunTest, HowTheChildStartsAndEnds) {
    const std::string startup = scratch.path + "/startup";
    WriteFile(startup, ToBytes("cd /\n"));
    struct Case {
        const char* name;
        const char* shell;
        std::string extra;  // for the child script
        std::string message;
        bool childRuns;
        int status = 1;
    };
    const Case cases[] = {
        // The path reaches the shell absolute: a start-up file that changes directory cannot lose it.
        {"start-up file changes directory", "/bin/bash", "", "", true},
        {"restricted shell", "/bin/rbash", "", "\nError starting child program.", false, 127},
        {"interpreter runs nothing", "/bin/true", "", "\nError starting child program.", false, 127},
        // What the dynamic loader does when the system lacks a library the child needs.
        {"loader refuses the child", "/bin/sh", "exit 127\n", "\nError starting child program.", true, 127},
        {"child fails inside", "/bin/sh", "exit 5\n", "", true},
        {"child killed outright", "/bin/sh", "kill -KILL $$\n", "\nThe child program ended abnormally.",
         true},
    };
    setenv("BASH_ENV", startup.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("SHELL", c.shell, 1);
        Pack(0x000F, c.extra);
        const LauncherRun run = Run("4");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, std::string(Menu) + Wait + c.message);
        EXPECT_EQ(ChildRan(), c.childRuns);
        if (c.childRuns) {
            EXPECT_EQ(Evidence("argv0").substr(0, 1), "/");
        }
        ExpectClean();
        std::filesystem::remove(evidence + "/cwd");
    }
    unsetenv("BASH_ENV");
}

// A descriptor left open across exec: locally it stands for a library's audio recording and stays out
// of the child; in a door it stands for the socket the board left open (DOOR32.SYS), which the child
// needs.
TEST_F(RunTest, ChildGetsOnlyTheStandardDescriptorsButADoorsAlsoTheBoards) {
    for (const bool door : {false, true}) {
        SCOPED_TRACE(door ? "door" : "local");
        const int open = ::open((scratch.path + "/left-open").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GT(open, 2);
        Pack(0x000F, "ls -l /proc/$$/fd > '" + evidence + "/fds'\n");
        WorkingDirectory cwd(user);
        const LauncherRun run = RunLauncherOn(package, "4", RecordingPlayer(), door);
        ::close(open);
        if (!door) {
            EXPECT_EQ(run.output, std::string(Menu) + Wait);
        }
        ASSERT_TRUE(ChildRan());
        EXPECT_EQ(Evidence("fds").find("/left-open") != std::string::npos, door) << Evidence("fds");
        EXPECT_EQ(Evidence("fds").find("vaskapp"), std::string::npos) << Evidence("fds");
        ExpectClean();
        std::filesystem::remove(evidence + "/cwd");
    }
}

// A door's child killed outright (as the out-of-memory killer does) cannot log its end: the launcher
// does, from the note the child left; a note without its log line writes nothing.
TEST_F(RunTest, EndOfAKilledDoorChildIsLoggedFromItsNote) {
    const std::string log = scratch.path + "/door.log";
    const struct {
        const char* name;
        std::string note;  // printf's format and arguments
        const char* logged;
    } cases[] = {
        {"whole note",
         "'%s\\n%s\\n%s\\n%s' 1000 86400+00:00 '" + log +
             "' 'node 3 peer 192.0.2.7 pid 77 alias \"Nyx\" signal '",
         "20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\+00:00 [0-9]+m[0-9]+s node 3 "
         "peer "
         "192.0.2.7 pid 77 alias \"Nyx\" signal 9\n"},
        {"a zone west of UTC",
         "'%s\\n%s\\n%s\\n%s' 1000 73800-03:30 '" + log + "' 'node 0 peer - pid 77 alias - signal '",
         "20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]-03:30 [0-9]+m[0-9]+s node 0 peer "
         "- pid 77 "
         "alias - signal 9\n"},
        {"no line start", "'%s\\n%s\\n%s' 1000 86400+00:00 '" + log + "'", ""},
        {"no note", "''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        Pack(0x000F, "printf " + c.note + " > \"$VASK_END_NOTE\"\nkill -KILL $$\n");
        WorkingDirectory cwd(user);
        RunLauncherOn(package, "", RecordingPlayer(), true);
        ASSERT_TRUE(ChildRan());
        std::string line;
        if (std::filesystem::exists(log)) {
            const Bytes written = ReadFile(log);
            line.assign(written.begin(), written.end());
        }
        EXPECT_TRUE(std::regex_match(line, std::regex(c.logged))) << line;
        ExpectClean();
        std::filesystem::remove(evidence + "/cwd");
    }
}

TEST_F(RunTest, SignalAtTheMenuEndsWithoutRunning) {
    Pack();
    WorkingDirectory cwd(user);
    int keys[2], screen[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(pipe(screen), 0);
    const pthread_t launcherThread = pthread_self();
    // The signal comes once the menu is shown, just before or during the wait for a key; the key
    // never comes (the input stays open), so only the signal can end the wait.
    std::thread user([&] {
        std::string seen;
        char buffer[128];
        for (ssize_t n;
             seen.find(Menu) == std::string::npos && (n = read(screen[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<size_t>(n));
        pthread_kill(launcherThread, SIGTERM);
    });
    std::fflush(stdout);
    const int savedIn = dup(0);
    const int savedOut = dup(1);
    dup2(keys[0], 0);
    dup2(screen[1], 1);
    const int status = launcher::RunLauncher(package.c_str(), RecordingPlayer());
    std::fflush(stdout);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    user.join();
    for (int fd : {savedIn, savedOut, keys[0], keys[1], screen[0], screen[1]}) close(fd);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(ChildRan());
    EXPECT_TRUE(PlayerCalls.empty());
    ExpectClean();
}

}  // namespace
