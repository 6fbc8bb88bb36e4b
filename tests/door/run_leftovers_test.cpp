// SPDX-License-Identifier: GPL-2.0-or-later
// The run directories launchers killed outright leave behind, removed by the next child that starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appgen/shell/run_leftovers.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

TEST(RunLeftovers, OnlyDirectoriesOfGoneLaunchersHoldingOnlyRunFilesGo) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string g = std::to_string(gone), alive = std::to_string(getpid());
    const fs::path work = fs::temp_directory_path() / ("vask-run-leftovers-" + alive);
    fs::remove_all(work);
    fs::create_directories(work / "elsewhere");
    Touch(work / "elsewhere" / "SWAP.EXE");
    const struct {
        std::string name;
        bool extra;  // a file of someone else's in it
        bool removed;
    } cases[] = {
        {".vaskrun-" + g + "-Ab12Cd", false, true},
        {".vaskrun-" + alive + "-Ef34Gh", false, false},  // its launcher still runs
        {".vaskrun-" + g + "-Ij56Kl", true, false},
        {".vaskrun-0" + g + "-Mn78Op", false, false},   // not a name the launcher makes
        {".vaskrun-" + g, false, false},                // no random part
        {".vaskrun-99999999999-Qr90St", false, false},  // no process id
        {".vaskrun-" + g + "x-Uv12Wx", false, false},
        {"vaskrun-" + g + "-Yz34Ab", false, false},
    };
    for (const auto& c : cases) {
        fs::create_directory(work / c.name);
        for (const char* file : {"SWAP.EXE", "MUSIC.SWP", "SCREEN.PAG", "END.NOT"})
            Touch(work / c.name / file);
        if (c.extra) Touch(work / c.name / "someone's");
    }
    // A link in a gone launcher's name is not followed into what it names.
    fs::create_directory_symlink(work / "elsewhere", work / (".vaskrun-" + g + "-Cd56Ef"));
    appgen::RemoveStaleRunDirectories((work / (".vaskrun-" + alive + "-Ef34Gh") / "SWAP.EXE").c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(work / c.name), !c.removed);
        if (c.extra) {
            EXPECT_TRUE(fs::exists(work / c.name / "someone's"));
            EXPECT_FALSE(fs::exists(work / c.name / "SWAP.EXE"));
        } else if (!c.removed) {
            EXPECT_TRUE(fs::exists(work / c.name / "SWAP.EXE"));
        }
    }
    EXPECT_TRUE(fs::exists(work / "elsewhere" / "SWAP.EXE"));
    fs::remove_all(work);
}

}  // namespace
