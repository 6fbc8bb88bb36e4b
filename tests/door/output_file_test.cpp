// SPDX-License-Identifier: GPL-2.0-or-later
// A door's application files: a new file every time, never one over another, also with nodes racing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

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
    std::string Create(const char* name) {
        char chosen[256] = "";
        const int fd = appgen::CreateNewApplicationFile(fd_, name, chosen, sizeof chosen);
        if (fd < 0) return "error " + std::to_string(-fd);
        const std::string written = std::string("mine ") + chosen;
        EXPECT_EQ(write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
        close(fd);
        return chosen;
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
    EXPECT_EQ(Read("NyxRay.A01"), "mine NyxRay.A01");
    EXPECT_EQ(Create("Other.APP"), "Other.APP");
    for (int i = 3; i <= appgen::MostNumberedFiles; ++i) Create("NyxRay.APP");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "NyxRay.A99"));
    EXPECT_EQ(Create("NyxRay.APP"), "error " + std::to_string(EEXIST));
    EXPECT_EQ(Read("NyxRay.APP"), "earlier applicant");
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
            const int fd = appgen::CreateNewApplicationFile(fd_, "Same.APP", chosen, sizeof chosen);
            if (fd < 0) _exit(1);
            const std::string mark = std::to_string(getpid());
            _exit(write(fd, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size()) ? 0 : 2);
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
