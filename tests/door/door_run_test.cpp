// SPDX-License-Identifier: GPL-2.0-or-later
// The built programs with a door's command line: help, refusals, and headless runs that write into the
// out folder next to an earlier applicant's file, with the names from a drop file typed in advance.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out, errors;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DoorRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vask-door-run-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // program is "appgen" or "vaskapp" from the build folder, run in dir_/work on the headless display.
    // fileLimit: the largest file the program may write (a disk that fills up), 0 for none.
    // input: the program's standard input, /dev/null when -1.
    ProgramRun Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& keys = "", rlim_t fileLimit = 0, int input = -1) {
        const std::string path = program[0] == '/' ? program : std::string(VASK_BUILD_DIR) + "/" + program;
        const pid_t child = fork();
        if (child == 0) {
            if (chdir((dir_ / "work").c_str()) != 0) _exit(120);
            const int nothing = input >= 0 ? input : open("/dev/null", O_RDONLY);
            const int out = open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errors = open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (nothing < 0 || out < 0 || errors < 0) _exit(121);
            dup2(nothing, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(errors, STDERR_FILENO);
            setenv("VASK_DISPLAY", "headless", 1);
            setenv("SHELL", "/bin/sh", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("VASK_START_PAGE");
            if (keys.empty())
                unsetenv("VASK_KEYS");
            else
                setenv("VASK_KEYS", keys.c_str(), 1);
            if (fileLimit > 0) {
                const rlimit limit{fileLimit, fileLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
            }
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        if (input >= 0) close(input);
        int status = 0;
        waitpid(child, &status, 0);
        ProgramRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadAll(dir_ / "stdout");
        run.errors = ReadAll(dir_ / "stderr");
        return run;
    }

    fs::path dir_;
};

TEST_F(DoorRun, HelpAndRefusalsFromBothPrograms) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out, errors;  // each must appear in its stream
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: %s [OPTION]...", ""},
        {{"--version"}, 0, "%s ", ""},
        {{"--bogus"}, 2, "", "%s: unknown option '--bogus'\nTry '%s --help' for the options.\n"},
        {{"--stdio", "--idle", "0"}, 2, "", "%s: --idle takes minutes from 0.1 to 1440, not '0'"},
        {{"--door32", "no-such.sys"}, 2, "", "%s: cannot open 'no-such.sys': No such file or directory"},
        {{"--stdio", "--out", "no-such-folder"}, 2, "", "%s: cannot use the folder 'no-such-folder'"},
        {{"--door32", "../stale32.sys"},
         2,
         "",
         "%s: DOOR32.SYS names socket 900, which is not an open socket"},
    };
    std::ofstream(dir_ / "stale32.sys") << "2\n900\n38400\nBBS\n1\nA\nB\n10\n30\n1\n1\n";
    for (const char* program : {"appgen", "vaskapp"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.arguments[0]);
            const auto named = [&](std::string text) {
                for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, program);
                return text;
            };
            const ProgramRun run = Start(program, c.arguments);
            EXPECT_EQ(run.status, c.status) << run.out << run.errors;
            EXPECT_NE(run.out.find(named(c.out)), std::string::npos) << run.out;
            EXPECT_NE(run.errors.find(named(c.errors)), std::string::npos) << run.errors;
            EXPECT_EQ(run.out.find("SoundBlaster"), std::string::npos) << "a door shows no device menu";
            if (c.status == 0)
                EXPECT_EQ(run.out.rfind(named(c.out), 0), 0u) << "the text alone: " << run.out;
            else
                EXPECT_EQ(run.out.find("Please wait. . .") != std::string::npos,
                          std::string(program) == "vaskapp");
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(dir_ / "work")) left.push_back(e.path().filename());
            EXPECT_TRUE(left.empty()) << "nothing unpacked stays behind: " << ::testing::PrintToString(left);
        }
    }
}

TEST_F(DoorRun, ANewFileBesideTheEarlierOneWithTheBoardsAlias) {
    // DOOR.SYS with the alias on line 36 and no real name on line 10; the key script only confirms the
    // pages and quits.
    std::string doorSys;
    for (int n = 1; n <= 52; ++n)
        doorSys += (n == 1    ? "COM0:"
                    : n == 36 ? "  Qu\x07inn\x1b "
                    : n == 19 ? "30"
                    : n == 10 ? ""
                              : "x") +
                   std::string("\r\n");
    std::ofstream(dir_ / "DOOR.SYS", std::ios::binary) << doorSys;
    std::ofstream(dir_ / "out" / "Quinn.APP", std::ios::binary) << "an earlier applicant";
    const std::string keys = std::string(VASK_SOURCE_DIR) + "/tests/data/door/prefilled_quit.keys";
    const std::string golden = ReadAll(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/quit_only.app");

    for (const char* program : {"appgen", "vaskapp"}) {
        SCOPED_TRACE(program);
        const ProgramRun run = Start(
            program, {"--doorsys", (dir_ / "door.sys").string(), "--out", (dir_ / "out").string()}, keys);
        EXPECT_EQ(run.status, 0) << run.errors;
    }
    EXPECT_EQ(ReadAll(dir_ / "out" / "Quinn.APP"), "an earlier applicant");
    EXPECT_TRUE(ReadAll(dir_ / "out" / "Quinn.A01") == golden) << "the first door run's file";
    EXPECT_TRUE(ReadAll(dir_ / "out" / "Quinn.A02") == golden) << "the second door run's file";
    EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "nothing lands in the working folder";
}

// A disk that fills up while the file is written: the group never finds a file that looks complete,
// and the next applicant of the handle gets the plain name again.
TEST_F(DoorRun, AFileWhoseWritingFailedIsRemoved) {
    std::string doorSys;
    for (int n = 1; n <= 52; ++n)
        doorSys += (n == 1 ? "COM0:" : n == 36 ? "Quinn" : "x") + std::string("\r\n");
    std::ofstream(dir_ / "DOOR.SYS", std::ios::binary) << doorSys;
    const std::string keys = std::string(VASK_SOURCE_DIR) + "/tests/data/door/prefilled_quit.keys";
    const ProgramRun run = Start(
        "appgen", {"--doorsys", (dir_ / "DOOR.SYS").string(), "--out", (dir_ / "out").string()}, keys, 2000);
    EXPECT_EQ(run.status, EFBIG) << run.errors;
    EXPECT_NE(run.errors.find(
                  "appgen: flush of the application file Quinn.APP failed: File too large; it was removed"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "no partial Quinn.APP";
}

// A door that cannot start says why in the log, with the node, and to the caller, who has time to read
// it: five seconds, or until a key.
TEST_F(DoorRun, StartFailuresAreLoggedAndLeftUpForTheCaller) {
    std::string doorSys;
    for (int n = 1; n <= 52; ++n)
        doorSys += (n == 1 ? "COM0:" : n == 4 ? "3" : n == 36 ? "Quinn" : "x") + std::string("\r\n");
    std::ofstream(dir_ / "DOOR.SYS", std::ios::binary) << doorSys;
    std::ofstream(dir_ / "short.sys") << "COM0:\r\n";
    const std::string log = (dir_ / "door.log").string(), drop = (dir_ / "DOOR.SYS").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string node;    // the line's node field
        std::string logged;  // behind the process id
    };
    const Case cases[] = {
        {{"--doorsys", drop, "--out", (dir_ / "gone").string()},
         " node 3 peer - pid ",
         " alias \"Quinn\" start failed (cannot use the folder '" + (dir_ / "gone").string() +
             "': No such file or directory)\n"},
        {{"--doorsys", drop, "--out", drop},
         " node 3 peer - pid ",
         " alias \"Quinn\" start failed ('" + drop + "' is not a folder)\n"},
        {{"--doorsys", (dir_ / "none.sys").string()},
         " node 0 peer - pid ",
         " alias - start failed (cannot open '" + (dir_ / "none.sys").string() +
             "': No such file or directory)\n"},
        {{"--doorsys", (dir_ / "short.sys").string()},
         " node 0 peer - pid ",
         " alias - start failed (DOOR.SYS has 1 lines, not 36 or more)\n"},
    };
    for (const char* program : {"appgen", "vaskapp"}) {
        for (const Case& c : cases) {
            // Behind the launcher, once is enough: each case waits its five seconds.
            if (std::string(program) == "vaskapp" && &c != cases) continue;
            SCOPED_TRACE(std::string(program) + " " + c.arguments.back());
            fs::remove(log);
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--log", log});
            // A caller who is still there and types nothing.
            int caller[2];
            ASSERT_EQ(pipe(caller), 0);
            const auto begun = std::chrono::steady_clock::now();
            const ProgramRun run = Start(program, arguments, "", 0, caller[0]);
            const auto shown = std::chrono::steady_clock::now() - begun;
            close(caller[1]);
            EXPECT_EQ(run.status, 2) << run.errors;
            EXPECT_GE(shown, std::chrono::milliseconds(4900)) << "the message was left up";
            const std::string reason = c.logged.substr(c.logged.find("failed (") + 8);
            EXPECT_NE(
                run.errors.find(program + std::string(": ") + reason.substr(0, reason.rfind(")\n")) + "\n"),
                std::string::npos)
                << run.errors;
            const std::string line = ReadAll(log);
            // Five seconds and a bit may span six clock seconds.
            EXPECT_TRUE(line.find(" 0m5s" + c.node) != std::string::npos ||
                        line.find(" 0m6s" + c.node) != std::string::npos)
                << line;
            EXPECT_TRUE(line.size() > c.logged.size() &&
                        line.substr(line.size() - c.logged.size()) == c.logged)
                << line;
        }
    }
    // Behind the launcher: a program that cannot be unpacked (its file cut short) says so, waits the
    // same, logs it with the drop file's node, and does not end with 1, the status of a session that
    // ended normally.
    {
        fs::remove(log);
        std::string whole = ReadAll(std::string(VASK_BUILD_DIR) + "/vaskapp");
        const fs::path cut = dir_ / "cut-vaskapp";
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
        fs::permissions(cut, fs::perms::owner_all);
        int caller[2];
        ASSERT_EQ(pipe(caller), 0);
        const auto begun = std::chrono::steady_clock::now();
        const ProgramRun run = Start(cut.string(), {"--doorsys", drop, "--log", log}, "", 0, caller[0]);
        const auto shown = std::chrono::steady_clock::now() - begun;
        close(caller[1]);
        EXPECT_EQ(run.status, 2);
        // A board's connection (not a terminal) gets CR LF.
        EXPECT_NE(run.out.find("\nError reading '" + cut.string() + "'.\r\n"), std::string::npos) << run.out;
        EXPECT_GE(shown, std::chrono::milliseconds(4900));
        // In UTC: the launcher leaves the local zone to the program.
        const std::string line = ReadAll(log);
        EXPECT_TRUE(
            std::regex_match(line, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\+00:00 0m0s node 3 "
                                              "peer - pid [0-9]+ alias - start failed \\(.*\\)\n")))
            << line;
        EXPECT_TRUE(line.ends_with(" start failed (Error reading '" + cut.string() + "'.)\n")) << line;
    }
    // A key ends the wait at once.
    int caller[2];
    ASSERT_EQ(pipe(caller), 0);
    ASSERT_EQ(write(caller[1], "x", 1), 1);
    const auto begun = std::chrono::steady_clock::now();
    const ProgramRun run = Start("appgen", {"--doorsys", (dir_ / "none.sys").string()}, "", 0, caller[0]);
    close(caller[1]);
    EXPECT_EQ(run.status, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(4500));
}

}  // namespace
