// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs of the built program on the headless display, fed from key scripts, in a fresh working
// folder each; the application file is compared byte for byte with its golden.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

enum class Setup { None, StaleFile, SlashFolder, Symlink, Folder };

struct Case {
    const char* name;  // key script <name>.keys and golden <name>.app in tests/data/e2e
    Setup setup;
    int status;
    const char* fileName;              // the application file expected, or "" for none
    const char* golden;                // "" when no golden applies
    std::vector<std::string> entries;  // every name in the working folder after the run
};

const Case Cases[] = {
    {"full", Setup::None, 0, "NyxRay.APP", "full", {"NyxRay.APP"}},
    {"blank_handle", Setup::None, 0, "Zed.APP", "blank_handle", {"Zed.APP"}},
    {"general_abandoned", Setup::None, 0, "", "", {}},
    {"essay_abandoned", Setup::None, 0, "Kit.APP", "essay_abandoned", {"Kit.APP"}},
    {"quit_only", Setup::StaleFile, 0, "Quinn.APP", "quit_only", {"Quinn.APP"}},
    {"withdrawn", Setup::None, 0, "Wanda.APP", "withdrawn", {"Wanda.APP"}},
    {"two_words", Setup::None, 0, "JoEd.APP", "two_words", {"JoEd.APP"}},
    {"long_handle", Setup::None, 0, "Longhand.APP", "long_handle", {"Longhand.APP"}},
    {"slash_handle", Setup::SlashFolder, 0, "ab.APP", "", {"a", "ab.APP"}},
    {"symlink_name", Setup::Symlink, ELOOP, "", "", {"Sym.APP", "target.txt"}},
    {"directory_name", Setup::Folder, EISDIR, "", "", {"Dir.APP"}},
};

std::string DataPath(const std::string& file) {
    return std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/" + file;
}

using vasktest::RunResult;

// Runs the program in dir with the key script; a file-size limit of fileSizeLimit bytes when not 0;
// standard descriptor closedFd closed when it is not -1.
RunResult RunAppgen(const std::string& dir, const std::string& keysPath, rlim_t fileSizeLimit = 0,
                    int closedFd = -1) {
    return vasktest::RunProgram(dir, {{"VASK_DISPLAY", "headless"}, {"VASK_KEYS", keysPath}}, [=] {
        if (fileSizeLimit != 0) {
            // SIGXFSZ keeps its default action: the program itself must ignore it to report EFBIG.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
        }
        if (closedFd >= 0) close(closedFd);
    });
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Prepare(const std::string& dir, Setup setup) {
    switch (setup) {
        case Setup::None:
            break;
        case Setup::StaleFile:
            std::ofstream(dir + "/Quinn.APP") << std::string(9000, 'x');
            break;
        case Setup::SlashFolder:
            fs::create_directory(dir + "/a");
            break;
        case Setup::Symlink:
            std::ofstream(dir + "/target.txt") << "keep";
            fs::create_symlink("target.txt", dir + "/Sym.APP");
            break;
        case Setup::Folder:
            fs::create_directory(dir + "/Dir.APP");
            break;
    }
}

TEST(EndToEnd, ScriptedRunsWriteExactlyTheExpectedFiles) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = vasktest::MakeTempDir(c.name);
        Prepare(dir, c.setup);

        const RunResult run = RunAppgen(dir, DataPath(std::string(c.name) + ".keys"));

        EXPECT_EQ(run.status, c.status) << run.errors;
        std::vector<std::string> expected = c.entries;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(dir), expected);
        if (*c.golden) {
            const std::string golden = vasktest::ReadFile(DataPath(std::string(c.golden) + ".app"));
            ASSERT_FALSE(golden.empty());
            EXPECT_TRUE(vasktest::ReadFile(dir + "/" + c.fileName) == golden) << "differs from " << c.golden;
        }
        if (c.setup == Setup::Symlink) {
            EXPECT_EQ(vasktest::ReadFile(dir + "/target.txt"), "keep");
        }
        if (c.setup == Setup::SlashFolder) {
            EXPECT_TRUE(fs::is_empty(dir + "/a"));
        }
    }
}

TEST(EndToEnd, FullDiskEndsWithTheErrorNumberAndLeavesNoPartFile) {
    const std::string golden = vasktest::ReadFile(DataPath("full.app"));
    struct Limit {
        rlim_t bytes;
    };
    // Inside the first section, and inside the trailer that only the last flush writes.
    for (const Limit limit : {Limit{1000}, Limit{golden.size() - 40}}) {
        SCOPED_TRACE(limit.bytes);
        const std::string dir = vasktest::MakeTempDir("full_disk_" + std::to_string(limit.bytes));

        const RunResult run = RunAppgen(dir, DataPath("full.keys"), limit.bytes);

        EXPECT_EQ(run.status, EFBIG);
        EXPECT_EQ(run.errors, "appgen: flush of the application file failed: File too large\n");
        // A file is named only once it is whole: nothing under the name, no temporary file left.
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

// An application file that has another name too is replaced: the other name keeps its text.
TEST(EndToEnd, HardLinkedApplicationFileIsReplaced) {
    const std::string dir = vasktest::MakeTempDir("hard_link");
    std::ofstream(dir + "/keep.txt") << "keep";
    fs::create_hard_link(dir + "/keep.txt", dir + "/Quinn.APP");

    const RunResult run = RunAppgen(dir, DataPath("quit_only.keys"));

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(vasktest::ReadFile(dir + "/keep.txt"), "keep");
    EXPECT_TRUE(vasktest::ReadFile(dir + "/Quinn.APP") == vasktest::ReadFile(DataPath("quit_only.app")));
    EXPECT_EQ(fs::hard_link_count(dir + "/Quinn.APP"), 1u);
}

// A closed standard descriptor is not taken by a file of the program: the run is as usual, and a
// failure report never lands in the application file.
TEST(EndToEnd, ClosedStandardDescriptors) {
    const std::string golden = vasktest::ReadFile(DataPath("full.app"));
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(fd);
        const std::string dir = vasktest::MakeTempDir("closed_" + std::to_string(fd));
        const RunResult run = RunAppgen(dir, DataPath("full.keys"), 0, fd);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(vasktest::ReadFile(dir + "/NyxRay.APP") == golden);
        const std::string limited = vasktest::MakeTempDir("closed_limited_" + std::to_string(fd));
        EXPECT_EQ(RunAppgen(limited, DataPath("full.keys"), 1000, fd).status, EFBIG);
        EXPECT_TRUE(fs::is_empty(limited));
    }
}

}  // namespace
