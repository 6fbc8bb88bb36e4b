// SPDX-License-Identifier: GPL-2.0-or-later
// Stored files: a door's is a new file every time, never one over another, also with nodes racing;
// every file is whole under its name or not there, whenever its writer is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "appgen/interview/output_file.h"

namespace {

class OutputFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("vask-out-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        close(fd_);
        std::filesystem::remove_all(folder_);
    }
    // Stores "mine" under the next free name; the name given, or the error.
    std::string Create(const char* name, appgen::Naming naming = appgen::Naming::NextFree) {
        char chosen[256] = "";
        const int error = appgen::StoreFile(folder_.c_str(), name, "mine", naming, chosen, sizeof chosen);
        if (error != 0) return "error " + std::to_string(error);
        return chosen;
    }
    std::set<std::string> Names() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.insert(entry.path().filename());
        return names;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(folder_ / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path folder_;
    int fd_ = -1;
};

TEST_F(OutputFolder, NumbersTheNextFilesUpTo99) {
    std::ofstream(folder_ / "NyxRay.APP") << "earlier applicant";
    EXPECT_EQ(Create("NyxRay.APP"), "NyxRay.A01");
    EXPECT_EQ(Create("NyxRay.APP"), "NyxRay.A02");
    EXPECT_EQ(Read("NyxRay.APP"), "earlier applicant");
    EXPECT_EQ(Read("NyxRay.A01"), "mine");
    EXPECT_EQ(Create("Other.APP"), "Other.APP");
    for (int i = 3; i <= appgen::MostNumberedFiles; ++i) Create("NyxRay.APP");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "NyxRay.A99"));
    EXPECT_EQ(Create("NyxRay.APP"), "error " + std::to_string(EEXIST));
    EXPECT_EQ(Read("NyxRay.APP"), "earlier applicant");
    EXPECT_EQ(Names().size(), 101u) << "nothing hidden left behind";
}

// Run locally the file takes the place of one of its name in one step; a link's target and a
// folder's contents are never touched.
TEST_F(OutputFolder, ReplacingIsOneStep) {
    std::ofstream(folder_ / "Nyx.APP") << "earlier run";
    std::ofstream(folder_ / "target") << "keep";
    std::filesystem::create_hard_link(folder_ / "target", folder_ / "Hard.APP");
    std::filesystem::create_symlink("target", folder_ / "Link.APP");
    std::filesystem::create_directory(folder_ / "Dir.APP");
    EXPECT_EQ(Create("Nyx.APP", appgen::Naming::Replace), "Nyx.APP");
    EXPECT_EQ(Read("Nyx.APP"), "mine");
    EXPECT_EQ(Create("Hard.APP", appgen::Naming::Replace), "Hard.APP");
    EXPECT_EQ(Read("Hard.APP"), "mine");
    EXPECT_EQ(Create("Link.APP", appgen::Naming::Replace), "error " + std::to_string(ELOOP));
    EXPECT_EQ(Create("Dir.APP", appgen::Naming::Replace), "error " + std::to_string(EISDIR));
    EXPECT_EQ(Create("a/b", appgen::Naming::Replace), "error " + std::to_string(EINVAL));
    EXPECT_EQ(Read("target"), "keep");
    EXPECT_EQ(Names(), (std::set<std::string>{"Nyx.APP", "target", "Hard.APP", "Link.APP", "Dir.APP"}));
}

// The writer killed after each step of a slowed write (it waits for the test after every part): the
// file is under its name whole, or nothing is there at all.
TEST_F(OutputFolder, AKillAtAnyMomentLeavesTheWholeFileOrNone) {
    constexpr int Parts = 8;
    const std::string part(64 * 1024, 'p');
    const std::string whole = [&] {
        std::string all;
        for (int i = 0; i < Parts; ++i) all += part;
        return all;
    }();
    for (const appgen::Naming naming : {appgen::Naming::NextFree, appgen::Naming::Replace}) {
        // Steps: opened, each part written, then named.
        for (int killedAfter = 0; killedAfter <= Parts + 2; ++killedAfter) {
            SCOPED_TRACE("killed after step " + std::to_string(killedAfter));
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
            int steps[2], go[2];
            ASSERT_EQ(pipe(steps), 0);
            ASSERT_EQ(pipe(go), 0);
            const pid_t child = fork();
            if (child == 0) {
                close(steps[0]);
                close(go[1]);
                const auto step = [&] {
                    char c = 's';
                    if (write(steps[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
                };
                appgen::PendingFile file;
                if (appgen::BeginFile(folder_.c_str(), file) != 0) _exit(1);
                step();
                for (int i = 0; i < Parts; ++i) {
                    if (write(file.fd, part.data(), part.size()) != static_cast<ssize_t>(part.size()))
                        _exit(2);
                    step();
                }
                char chosen[64];
                if (appgen::FinishFile(file, "Nyx.APP", naming, chosen, sizeof chosen) != 0) _exit(4);
                step();
                _exit(0);
            }
            close(steps[1]);
            close(go[0]);
            char c;
            for (int i = 0; i < killedAfter; ++i) {
                ASSERT_EQ(read(steps[0], &c, 1), 1);
                if (i + 1 < killedAfter) {
                    ASSERT_EQ(write(go[1], "g", 1), 1);
                }
            }
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            close(steps[0]);
            close(go[1]);
            const std::set<std::string> names = Names();
            if (killedAfter <= Parts + 1) {
                EXPECT_EQ(names, std::set<std::string>{});
            } else {
                ASSERT_EQ(names, std::set<std::string>{"Nyx.APP"});
                EXPECT_TRUE(Read("Nyx.APP") == whole);
            }
        }
    }
}

TEST_F(OutputFolder, NothingInTheWayIsFollowedOrOpened) {
    std::filesystem::create_symlink("/etc/passwd", folder_ / "Link.APP");
    std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "Dangle.APP");
    std::filesystem::create_directory(folder_ / "Dir.APP");
    EXPECT_EQ(Create("Link.APP"), "Link.A01");
    EXPECT_EQ(Create("Dangle.APP"), "Dangle.A01");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "nowhere"))
        << "a dangling link must not create its target";
    EXPECT_EQ(Create("Dir.APP"), "Dir.A01");
    EXPECT_EQ(Create("NoDot"), "NoDot");
    EXPECT_EQ(Create("NoDot"), "NoDot.A01");
}

TEST_F(OutputFolder, NodesFinishingTogetherGetAFileEach) {
    constexpr int Nodes = 12;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < Nodes; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            close(ready[1]);
            char go;
            if (read(ready[0], &go, 1) != 0) _exit(3);  // all start when the pipe closes
            char chosen[64];
            const std::string mark = std::to_string(getpid());
            _exit(appgen::StoreFile(folder_.c_str(), "Same.APP", mark, appgen::Naming::NextFree, chosen,
                                    sizeof chosen) == 0
                      ? 0
                      : 1);
        }
        children.push_back(child);
    }
    close(ready[0]);
    close(ready[1]);
    std::set<std::string> marks;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        marks.insert(std::to_string(child));
    }
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        found.insert(Read(entry.path().filename()));
    EXPECT_EQ(found, marks) << "every node's file is there, whole and alone";
}

}  // namespace
