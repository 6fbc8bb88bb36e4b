// SPDX-License-Identifier: GPL-2.0-or-later
// The built program on the terminal display in a pseudo-terminal: whole runs from key scripts, the
// error screen after the end, signals, a lost terminal and a terminal of the wrong size.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/terminal/pty_harness.h"

namespace {

namespace fs = std::filesystem;
using vasktest::PtyProgram;

// The output's last `later` comes after its last `earlier` (which may be missing).
::testing::AssertionResult LastAfter(const std::string& out, const char* later, const char* earlier) {
    const size_t at = out.rfind(later), before = out.rfind(earlier);
    if (at != std::string::npos && (before == std::string::npos || at > before))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the output does not end with the restore sequence";
}

std::string KeysPath(const std::string& name) {
    return std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/" + name + ".keys";
}

struct ModeCase {
    const char* name;
    const char* colours;  // VASK_COLOURS, or "" for the probe's choice
    bool answerProbe;
    const char* marker;  // a sequence only this mode writes
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class PtyScriptTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PtyScriptTest, KeyScriptRunsTheWholeInterviewAndTheTerminalIsGivenBack) {
    const ModeCase& c = GetParam();
    const std::string dir = vasktest::MakeTempDir(c.name);
    PtyProgram::Options options{dir, {{"VASK_KEYS", KeysPath("full")}}, 80, 25, c.answerProbe};
    if (*c.colours) options.env["VASK_COLOURS"] = c.colours;
    PtyProgram program(options);
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.WaitExit(120000), 0);

    EXPECT_EQ(vasktest::ReadFile(dir + "/NyxRay.APP"),
              vasktest::ReadFile(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/full.app"));
    EXPECT_TRUE(program.SettingsRestored());
    const std::string& out = program.output();
    EXPECT_NE(out.find(c.marker), std::string::npos);
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(LastAfter(out, "\x1b[?25h", "\x1b[?25l"));
    // The credits stay on the main screen, the shell's prompt below them; this terminal does not
    // say where its cursor was, so they start on a line of their own.
    const std::string text = program.ScreenText();
    EXPECT_EQ(text.find("VASK Productions Application Generator coded by:"), 81u) << text;
    EXPECT_EQ(program.screen().cursorRow(), 6);
}

INSTANTIATE_TEST_SUITE_P(Modes, PtyScriptTest,
                         ::testing::Values(ModeCase{"palette_probed", "", true, "\x1b]4;"},
                                           ModeCase{"truecolor", "truecolor", false, "38;2;"},
                                           ModeCase{"indexed256", "256", false, "38;5;"},
                                           ModeCase{"sixteen", "16", false, "\x1b[9"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PtyLifecycle, PaletteModeGivesTheUserPaletteBack) {
    const std::string dir = vasktest::MakeTempDir("palette_restore");
    PtyProgram program({dir, {{"VASK_KEYS", KeysPath("general_abandoned")}}, 80, 25, true});
    ASSERT_EQ(program.WaitExit(), 0);
    const std::string& out = program.output();
    EXPECT_TRUE(LastAfter(out, "\x1b]104", "\x1b]4;"));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PtyLifecycle, ErrorScreenStaysReadableAfterTheEnd) {
    const std::string dir = vasktest::MakeTempDir("error_screen");
    fs::create_directory(dir + "/Dir.APP");
    PtyProgram program({dir, {{"VASK_KEYS", KeysPath("directory_name")}, {"VASK_COLOURS", "16"}}});
    ASSERT_EQ(program.WaitExit(), EISDIR);
    // The terminal did not say where its cursor was: the page starts on a line of its own.
    EXPECT_EQ(program.ScreenText().substr(81, 26), "ERROR WRITING APPLICATION!");
    EXPECT_EQ(program.screen().cursorRow(), 3);
    EXPECT_TRUE(program.SettingsRestored());
}

// A write failure (here past a file-size limit; SIGXFSZ is left as it is) is reported on the main
// screen, after the terminal has been given back, where it stays readable.
TEST(PtyLifecycle, WriteFailureIsReportedAfterTheTerminalIsGivenBack) {
    const std::string dir = vasktest::MakeTempDir("write_failure");
    PtyProgram::Options options{dir, {{"VASK_KEYS", KeysPath("full")}, {"VASK_COLOURS", "16"}}};
    options.fileSizeLimit = 1000;
    PtyProgram program(options);
    ASSERT_EQ(program.WaitExit(), EFBIG);
    const char* report = "appgen: flush of the application file failed: File too large";
    EXPECT_TRUE(LastAfter(program.output(), report, "\x1b[?1049l"));
    EXPECT_NE(program.ScreenText().find(report), std::string::npos) << program.ScreenText();
    EXPECT_TRUE(program.SettingsRestored());
    EXPECT_FALSE(fs::exists(dir + "/NyxRay.APP"));  // named only once whole
}

struct SignalCase {
    const char* name;
    int signal;         // sent to the program, or 0
    const char* typed;  // typed (after the signal)
    int status;
};

// Every signal that would end the program ends it as SIGTERM does; SIGPIPE and SIGXFSZ are ignored.
TEST(PtyLifecycle, InterruptingSignalsAndKeysRestoreTheTerminal) {
    const SignalCase cases[] = {
        {"ctrl_c", 0, "\x03", 128 + SIGINT},
        {"ctrl_backslash", 0, "\x1c", 128 + SIGQUIT},
        {"sigterm", SIGTERM, "", 128 + SIGTERM},
        {"sighup", SIGHUP, "", 128 + SIGHUP},
        {"sigint", SIGINT, "", 128 + SIGINT},
        {"sigquit", SIGQUIT, "", 128 + SIGQUIT},
        {"sigusr1", SIGUSR1, "", 128 + SIGUSR1},
        {"sigusr2", SIGUSR2, "", 128 + SIGUSR2},
        {"sigalrm", SIGALRM, "", 128 + SIGALRM},
        {"sigxcpu", SIGXCPU, "", 128 + SIGXCPU},
        {"realtime", SIGRTMIN + 2, "", 128 + SIGRTMIN + 2},
        {"sigpipe_ignored", SIGPIPE, "\x03", 128 + SIGINT},
        {"sigxfsz_ignored", SIGXFSZ, "\x03", 128 + SIGINT},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = vasktest::MakeTempDir(c.name);
        PtyProgram program({dir, {{"VASK_COLOURS", "palette"}}});
        ASSERT_TRUE(program.WaitForText("general information"));
        program.Type("Someone");
        ASSERT_TRUE(program.WaitForText("Someone"));
        if (c.signal) kill(program.pid(), c.signal);
        program.Type(c.typed);
        EXPECT_EQ(program.WaitExit(), c.status);
        EXPECT_TRUE(program.SettingsRestored());
        const std::string& out = program.output();
        EXPECT_TRUE(LastAfter(out, "\x1b[?1049l", "\x1b[?1049h"));
        EXPECT_TRUE(LastAfter(out, "\x1b]104", "\x1b]4;"));
        EXPECT_TRUE(LastAfter(out, "\x1b[?25h", "\x1b[?25l"));
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST(PtyLifecycle, CrashStillGivesTheTerminalBack) {
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        const std::string dir = vasktest::MakeTempDir("crash" + std::to_string(signal));
        PtyProgram program({dir, {{"VASK_COLOURS", "palette"}}});
        ASSERT_TRUE(program.WaitForText("general information"));
        kill(program.pid(), signal);
        const int status = program.WaitExit();
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1);
        EXPECT_TRUE(program.SettingsRestored());
        const std::string& out = program.output();
        EXPECT_TRUE(LastAfter(out, "\x1b[?1049l", "\x1b[?1049h"));
        EXPECT_TRUE(LastAfter(out, "\x1b]104", "\x1b]4;"));
    }
}

TEST(PtyLifecycle, UnusableSettingsStopBeforeTheTerminalIsTouched) {
    const std::pair<const char*, const char*> cases[] = {
        {"VASK_COLOURS", "88"}, {"VASK_CHARSET", "latin1"}, {"VASK_KEYS", "/nonexistent/keys"}};
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        const std::string dir = vasktest::MakeTempDir(name);
        PtyProgram program({dir, {{name, value}}});
        EXPECT_EQ(program.WaitExit(), 2);
        EXPECT_NE(program.output().find(value), std::string::npos) << program.output();
        EXPECT_EQ(program.output().find('\x1b'), std::string::npos);
        EXPECT_TRUE(program.SettingsRestored());
    }
}

TEST(PtyLifecycle, LostTerminalEndsTheProgramAtOnce) {
    const std::string dir = vasktest::MakeTempDir("hangup");
    PtyProgram program({dir, {}});
    ASSERT_TRUE(program.WaitForText("general information"));
    const auto start = std::chrono::steady_clock::now();
    program.HangUp();
    const int status = program.WaitExit(10000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(status, -1);
    EXPECT_NE(status, 0);
    EXPECT_LT(took, std::chrono::seconds(5));  // at once; the bound only keeps a slow machine from failing
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PtyLifecycle, SmallTerminalPausesWithANoticeAndResumesCentred) {
    const std::string dir = vasktest::MakeTempDir("resize");
    PtyProgram program({dir, {{"VASK_COLOURS", "truecolor"}}, 100, 30});
    ASSERT_TRUE(program.WaitForText("general information"));
    program.Type("Ab");
    ASSERT_TRUE(program.WaitForText("Ab"));
    program.Resize(60, 20);
    ASSERT_TRUE(program.WaitForText("The terminal is too small."));
    program.Type("cd");  // typed while paused: kept
    program.Resize(100, 30);
    ASSERT_TRUE(program.WaitForText("Abcd"));
    // Centred: 10 columns and 2 rows in; the page image rests on row 14.
    const std::string text = program.ScreenText();
    const size_t line = text.find("general information");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(program.screen().Cell(9, 2 + 13).ch, U' ');
    EXPECT_EQ(program.screen().Cell(10, 2 + 13).ch, U'▄');
    program.Type("\x03");
    EXPECT_EQ(program.WaitExit(), 128 + SIGINT);
}

TEST(PtyLifecycle, KeysInEveryFormReachTheFields) {
    const std::string dir = vasktest::MakeTempDir("key_forms");
    PtyProgram program({dir, {{"VASK_COLOURS", "16"}, {"ESCDELAY", "30"}}});
    ASSERT_TRUE(program.WaitForText("general information"));
    // Home, Delete, Insert (overwrite), End, arrows through the fields and back, Backspace.
    program.Type("abcd\x1b[H\x1b[3~\x1b[2~X\x1b[4~\x7f");
    program.Type("\x1bOB\x1b[1;5A");  // down and up again to the handle
    ASSERT_TRUE(program.WaitFor([&] { return program.ScreenText().find("(Xc·") != std::string::npos; }));
    program.Type("\x1b");  // a lone Esc: the abort question
    ASSERT_TRUE(program.WaitForText("are you sure you wish to abort?"));
    program.Type("y");
    ASSERT_TRUE(program.WaitForText("now that your"));
    program.Type("\r");
    EXPECT_EQ(program.WaitExit(), 0);
    EXPECT_TRUE(fs::is_empty(dir));
}

// A paste is many keys in one read: they wait in front of the BIOS buffer and none is lost.
TEST(PtyLifecycle, APastedEssayArrivesWholeInTheFile) {
    const std::string dir = vasktest::MakeTempDir("paste");
    PtyProgram program({dir, {}});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForText("general information"));
    program.Type("Paste\x13");  // the handle, then Ctrl-S (F10) to the essay
    ASSERT_TRUE(program.WaitFor([&] {
        const std::string text = program.ScreenText();
        return text.find("essay") != std::string::npos &&
               text.find("general information") == std::string::npos;
    }));
    std::vector<std::string> lines;
    std::string paste;
    for (int i = 0; i < 7; ++i) {
        std::string line = "Line " + std::to_string(i + 1) + ":";
        while (line.size() < 74) line += static_cast<char>('a' + (line.size() + i) % 26);
        lines.push_back(line);
        paste += line + "\r";
    }
    paste += "\x13";
    program.Type(paste);  // 7 x 75 keys and F10 in one write
    ASSERT_TRUE(program.WaitForText("QUIT"));
    program.Type("\x1b[A\r");  // QUIT writes the file; a key after the credits ends the program
    ASSERT_TRUE(program.WaitFor([&] { return fs::exists(dir + "/Paste.APP"); }));
    ASSERT_TRUE(program.WaitFor([&] {
        program.Type("\r");
        return program.Exited();
    }));
    ASSERT_EQ(program.WaitExit(), 0);
    const std::string file = vasktest::ReadFile(dir + "/Paste.APP");
    for (const std::string& line : lines) EXPECT_NE(file.find(line), std::string::npos) << line;
}

// With a controlling terminal the program runs there, whatever standard output is.
TEST(PtyLifecycle, TheTerminalIsTheDefaultDisplayEvenWithOutputToAFile) {
    const std::string dir = vasktest::MakeTempDir("default");
    PtyProgram::Options options{dir, {{"VASK_DISPLAY", ""}, {"VASK_KEYS", KeysPath("quit_only")}}};
    options.stdoutFile = dir + "/log.txt";
    PtyProgram program(options);
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.WaitExit(60000), 0);
    EXPECT_NE(program.ScreenText().find("coded by"), std::string::npos) << program.ScreenText();
    EXPECT_EQ(vasktest::ReadFile(dir + "/log.txt"), "");
    EXPECT_EQ(vasktest::ReadFile(dir + "/Quinn.APP").empty(), false);
}

// Without any terminal: headless with a key script, else a message saying how to choose.
TEST(NoTerminal, RunsHeadlessWithAKeyScriptElseSaysHowToChooseADisplay) {
    struct Case {
        bool keys;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {true, 0, ""},
        {false, 2, "VASK_DISPLAY=headless with VASK_KEYS"},
    };
    for (const Case& c : cases) {
        const std::string dir = vasktest::MakeTempDir(c.keys ? "nottykeys" : "notty");
        const std::string errors = dir + "/errors.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();  // a new session: no controlling terminal
            const int null = open("/dev/null", O_RDWR);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            if (chdir(dir.c_str()) != 0) _exit(120);
            unsetenv("VASK_DISPLAY");
            unsetenv("VASK_START_PAGE");
            if (c.keys) {
                setenv("VASK_KEYS", KeysPath("quit_only").c_str(), 1);
            } else {
                unsetenv("VASK_KEYS");
            }
            const std::string program = std::string(VASK_BUILD_DIR) + "/appgen";
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(123);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << vasktest::ReadFile(errors);
        EXPECT_NE(vasktest::ReadFile(errors).find(c.message), std::string::npos)
            << vasktest::ReadFile(errors);
        if (c.keys) {
            EXPECT_FALSE(vasktest::ReadFile(dir + "/Quinn.APP").empty());
        }
    }
}

}  // namespace
