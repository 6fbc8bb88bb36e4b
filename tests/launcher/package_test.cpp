// SPDX-License-Identifier: GPL-2.0-or-later
// The package reader: header, extraction into the private run directory, packages cut short.
#include "launcher/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/launcher/launcher_fixture.h"

namespace {

using namespace launchertest;
using launcher::PackageFailure;

struct Extraction {
    // Set by whichever step of the open, read and extract sequence failed first. Later steps do
    // not run after a failure.
    PackageFailure failure;
    formats::PayloadHeader header;
    Bytes child;
    Bytes music;
};

// Reads and extracts `package` in a scratch working directory, the way the run sequence does.
Extraction Extract(const Bytes& package) {
    // scratch comes before cwd, so the working directory is restored before the scratch directory
    // is removed.
    ScratchDirectory scratch;
    WriteFile(scratch.path + "/package", package);
    WorkingDirectory cwd(scratch.path);
    launcher::RunDirectory directory;
    launcher::PackageFiles files;
    Extraction result{PackageFailure::None, {}, {}, {}};
    result.failure = launcher::OpenPackageFiles("package", directory, files);
    if (result.failure == PackageFailure::None)
        result.failure = launcher::ReadPayloadHeader(files, result.header);
    if (result.failure == PackageFailure::None)
        result.failure = launcher::ExtractPayload(files, result.header.childLength);
    launcher::ClosePackageFiles(files);
    // Read even after a failure. A file that was never written comes back empty.
    result.child = ReadFile(directory.childPath);
    result.music = ReadFile(directory.musicPath);
    launcher::RemoveRunDirectory(directory);
    // Only the package may remain, which shows that the run directory and everything extracted
    // into it were removed.
    EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"package"});
    return result;
}

TEST(PackageTest, HeaderExampleOfTheLayout) {
    Bytes package(formats::PayloadOffset, 0);
    // Little-endian fields: 90 E6 00 00 is childLength 0xE690 = 59024, and 0F 00 is deviceMask
    // 0x000F.
    const Bytes header = {0x90, 0xE6, 0x00, 0x00, 0x0F, 0x00};
    package.insert(package.end(), header.begin(), header.end());
    Bytes child(59024);
    // Byte values follow i * 7 mod 256, so a shift or a dropped byte changes the contents.
    for (size_t i = 0; i < child.size(); ++i) child[i] = static_cast<uint8_t>(i * 7);
    package.insert(package.end(), child.begin(), child.end());
    package.push_back(0xFF);
    const Extraction e = Extract(package);
    EXPECT_EQ(e.failure, PackageFailure::None);
    EXPECT_EQ(e.header.childLength, 59024u);
    EXPECT_EQ(e.header.deviceMask, 0x000F);
    EXPECT_EQ(e.child, child);
    EXPECT_TRUE(e.music.empty());
}

TEST(PackageTest, LayoutCases) {
    const Bytes sauced = [] {
        Bytes m = SmallModule();
        // 9 trailer bytes plus 119 spaces give a 128-byte record behind the module. It must reach
        // the music file unchanged.
        const Bytes trailer = {0xFF, 0x1A, 'S', 'A', 'U', 'C', 'E', '0', '0'};
        m.insert(m.end(), trailer.begin(), trailer.end());
        m.resize(m.size() + 119, ' ');
        return m;
    }();
    struct Case {
        const char* name;
        PackageLayout layout;
        PackageFailure failure;
    };
    const Case cases[] = {
        {"child and music", {5, 0x000F, ToBytes("MZabc"), true, ToBytes("music")}, PackageFailure::None},
        {"empty child: separator right behind the header",
         {0, 0x0005, {}, true, ToBytes("xyz")},
         PackageFailure::None},
        {"separator byte is dropped whatever it holds",
         {2, 0, ToBytes("ab"), false, ToBytes("?rest")},
         PackageFailure::None},
        {"ends right behind the separator", {3, 0x000F, ToBytes("abc"), true, {}}, PackageFailure::None},
        {"SAUCE behind the module reaches the music file",
         {1, 0x000F, ToBytes("c"), true, sauced},
         PackageFailure::None},
        {"ends right behind the child", {3, 0x000F, ToBytes("abc"), false, {}}, PackageFailure::CutShort},
        {"child cut short", {10, 0x000F, ToBytes("abc"), false, {}}, PackageFailure::CutShort},
        {"length beyond any file",
         {0xFFFFFFFFu, 0x000F, ToBytes("abc"), true, ToBytes("m")},
         PackageFailure::CutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Extraction e = Extract(BuildPackage(c.layout));
        EXPECT_EQ(e.failure, c.failure);
        if (c.failure != PackageFailure::None) continue;
        EXPECT_EQ(e.header.childLength, c.layout.childLength);
        EXPECT_EQ(e.header.deviceMask, c.layout.deviceMask);
        EXPECT_EQ(e.child, c.layout.child);
        // With no separator in the layout, the first music byte is read as the separator, so the
        // expected music starts one byte later.
        const Bytes music =
            c.layout.separator ? c.layout.music : Bytes(c.layout.music.begin() + 1, c.layout.music.end());
        EXPECT_EQ(e.music, music);
    }
}

TEST(PackageTest, ShorterThanTheHeader) {
    for (size_t size :
         {size_t{0}, size_t{100}, size_t{formats::PayloadOffset}, size_t{formats::PayloadOffset + 5}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Extract(Bytes(size, 1)).failure, PackageFailure::CutShort);
    }
}

TEST(PackageTest, RunDirectoryIsPrivateAndFresh) {
    ScratchDirectory scratch;
    WriteFile(scratch.path + "/package", BuildPackage({1, 0, ToBytes("x"), true, {}}));
    // A user's own files of the same names stay as they are.
    WriteFile(scratch.path + "/SWAP.EXE", ToBytes("mine"));
    WriteFile(scratch.path + "/MUSIC.SWP", ToBytes("mine too"));
    WorkingDirectory cwd(scratch.path);
    // Two opens of the same package must get two different run directories.
    launcher::RunDirectory first, second;
    launcher::PackageFiles files;
    ASSERT_EQ(launcher::OpenPackageFiles("package", first, files), PackageFailure::None);
    launcher::ClosePackageFiles(files);
    ASSERT_EQ(launcher::OpenPackageFiles("package", second, files), PackageFailure::None);
    launcher::ClosePackageFiles(files);
    EXPECT_STRNE(first.path, second.path);
    struct stat info;
    ASSERT_EQ(stat(first.path, &info), 0);
    // The run directory is 0700, and the child is executable by its owner with no group or other
    // bits set.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(first.childPath, &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    launcher::RemoveRunDirectory(first);
    launcher::RemoveRunDirectory(second);
    EXPECT_EQ(DirectoryEntries("."), (std::vector<std::string>{"MUSIC.SWP", "SWAP.EXE", "package"}));
    EXPECT_EQ(ReadFile("SWAP.EXE"), ToBytes("mine"));
    EXPECT_EQ(ReadFile("MUSIC.SWP"), ToBytes("mine too"));
}

TEST(PackageTest, OpenFailures) {
    ScratchDirectory scratch;
    WorkingDirectory cwd(scratch.path);
    launcher::RunDirectory directory;
    launcher::PackageFiles files;
    EXPECT_EQ(launcher::OpenPackageFiles("missing", directory, files), PackageFailure::OpenPackage);
    // An empty path shows that no run directory was made for a package that could not be opened.
    EXPECT_EQ(directory.path[0], 0) << "no run directory before the package is open";
    launcher::ClosePackageFiles(files);
}

}  // namespace
