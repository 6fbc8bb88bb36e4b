// SPDX-License-Identifier: GPL-2.0-or-later
// The packer, the module generator's output and the packaged program as the build makes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/package.h"
#include "tests/launcher/launcher_fixture.h"
#include "tools/artc/sauce.h"
#include "tools/packer/pack.h"

namespace {

using namespace launchertest;

// Where the build puts the packer, module generator, launcher and packaged program, and where the
// committed sources such as the module and the end-to-end data are read.
const std::string BuildDir = VASK_BUILD_DIR;
const std::string SourceDir = VASK_SOURCE_DIR;

// Appends `between`, then, if `comments` is nonzero, a comment block of the comment id followed by
// `comments` lines of filler, and finally a SAUCE record whose comment count matches. The module
// comes by value, so the caller's copy is untouched; `comments` is narrowed to a byte, so only 0
// to 255 carry through.
Bytes WithSauce(Bytes module, const Bytes& between, int comments = 0) {
    module.insert(module.end(), between.begin(), between.end());
    if (comments) {
        const std::string block =
            formats::SauceCommentId + std::string(formats::SauceCommentLineBytes * comments, 'c');
        module.insert(module.end(), block.begin(), block.end());
    }
    artc::Sauce sauce;
    sauce.comments = static_cast<uint8_t>(comments);
    const Bytes record = artc::WriteSauce(sauce);
    module.insert(module.end(), record.begin(), record.end());
    return module;
}

// Each case runs CheckModule once: an empty complaint demands an empty reason, any other complaint
// only has to appear somewhere in the reason text.
TEST(PackerTest, ModuleCheck) {
    const Bytes module = SmallModule();
    Bytes otherTag = module;
    // Bytes 1080 to 1083 hold the tag, which is why a 1084-byte prefix is "header only"; changing
    // two of its bytes turns the complaint to "M.K.".
    otherTag[1081] = '!';
    otherTag[1083] = '!';
    Bytes noSong = module;
    // Offset 950 is the module's song-length byte; zero there must be reported as damaged, not as
    // cut short.
    noSong[950] = 0;
    struct Case {
        const char* name;
        Bytes music;
        const char* complaint;  // part of the reason, "" for a good module
    };
    const Case cases[] = {
        {"complete", module, ""},
        {"with 0xFF, end of file and SAUCE", WithSauce(module, {0xFF, 0x1A}), ""},
        {"with SAUCE and comments", WithSauce(module, {0x1A}, 2), ""},
        {"cut short by one byte", Bytes(module.begin(), module.end() - 1), "cut short"},
        {"header only", Bytes(module.begin(), module.begin() + 1084), "cut short"},
        {"too short for a header", Bytes(100, 0), "M.K."},
        {"another tag", otherTag, "M.K."},
        {"song length 0", noSong, "damaged"},
        {"junk behind", WithSauce(module, ToBytes("junk")), "no SAUCE"},
        {"bytes but no record",
         [&] {
             // A single zero byte behind the module is neither the 0x1A marker nor a record, so it
             // counts as trailing data without SAUCE.
             Bytes b = module;
             b.push_back(0);
             return b;
         }(),
         "no SAUCE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = packer::CheckModule(c.music);
        // Tests the first character, so an empty complaint string selects the good-module branch.
        if (*c.complaint)
            EXPECT_NE(why.find(c.complaint), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
}

TEST(PackerTest, Layout) {
    const Bytes launcher = ToBytes("ELF launcher image");
    const Bytes child = ToBytes("child program");
    const Bytes music = SmallModule();
    Bytes package;
    // The expected package is the fixture's own layout with the launcher image copied over its
    // front and zeros up to PayloadOffset, so the packer must pad the image and write the payload
    // exactly as the fixture does, separator included.
    ASSERT_EQ(packer::BuildPackage(launcher, child, music, 0x0005, package), "");
    const PackageLayout layout{static_cast<uint32_t>(child.size()), 0x0005, child, true, music};
    Bytes expected = BuildPackage(layout);
    std::copy(launcher.begin(), launcher.end(), expected.begin());
    std::fill(expected.begin() + static_cast<long>(launcher.size()),
              expected.begin() + formats::PayloadOffset, 0);
    EXPECT_EQ(package, expected);
}

// What the packer builds, the launcher reads back: the device mask, the child and the music, whole.
TEST(PackerTest, RoundTripThroughTheLaunchersReader) {
    const Bytes launcherImage = ToBytes("ELF launcher image");
    Bytes child = ToBytes("child program ");
    // Seven is odd, so the low byte of i*7 passes through every value from 0 to 255; the child
    // therefore holds every byte value, and any of them, the separator's value too, must survive
    // extraction.
    for (int i = 0; i < 5000; ++i) child.push_back(static_cast<uint8_t>(i * 7));
    const Bytes music = WithSauce(SmallModule(), {0x1A});
    Bytes package;
    ASSERT_EQ(packer::BuildPackage(launcherImage, child, music, 0x000B, package), "");

    const ScratchDirectory scratch;
    const std::string path = scratch.path + "/package";
    WriteFile(path, package);
    // The run directory is created from the working directory, so the scratch folder is entered
    // first.
    const WorkingDirectory working(scratch.path);
    launcher::RunDirectory run{};
    launcher::PackageFiles files{};
    // The calls go in this order: open fills both the run paths and the file handles, the header
    // read moves past the header, extraction writes the child and music files, and
    // RemoveRunDirectory deletes what extraction made.
    ASSERT_EQ(launcher::OpenPackageFiles(path.c_str(), run, files), launcher::PackageFailure::None);
    formats::PayloadHeader header{};
    EXPECT_EQ(launcher::ReadPayloadHeader(files, header), launcher::PackageFailure::None);
    EXPECT_EQ(header.childLength, child.size());
    EXPECT_EQ(header.deviceMask, 0x000B);
    // ExtractPayload is given the child length from the header, and the music file receives the
    // rest, its trailing SAUCE record kept whole.
    EXPECT_EQ(launcher::ExtractPayload(files, header.childLength), launcher::PackageFailure::None);
    EXPECT_EQ(ReadFile(run.childPath), child);
    EXPECT_EQ(ReadFile(run.musicPath), music);
    launcher::RemoveRunDirectory(run);
}

TEST(PackerTest, Refusals) {
    Bytes package;
    // One byte more than PayloadOffset is refused, and the message names both sizes: here 16885
    // bytes against the 16884 that precede the payload.
    EXPECT_EQ(packer::BuildPackage(Bytes(formats::PayloadOffset + 1, 0), {}, SmallModule(), 15, package),
              "the launcher image is 16885 bytes, more than the 16884 bytes in front of the payload");
    // 100 zero bytes are not a module; only the "music: " prefix is checked, since the reason
    // after it is CheckModule's.
    EXPECT_EQ(
        packer::BuildPackage(Bytes(formats::PayloadOffset, 0), {}, Bytes(100, 0), 15, package).substr(0, 7),
        "music: ");
}

TEST(PackerTest, CommandLine) {
    ScratchDirectory scratch;
    const std::string packer = BuildDir + "/tools/packer";
    WriteFile(scratch.path + "/big", Bytes(20000, 1));
    WriteFile(scratch.path + "/small", Bytes(100, 1));
    WriteFile(scratch.path + "/music", SmallModule());
    WriteFile(scratch.path + "/cut", Bytes(2000, 1));
    const std::string common =
        " --child " + scratch.path + "/small --output " + scratch.path + "/out 2>" + scratch.path + "/err";
    // The first run fails on the 20000-byte launcher image, the second on a 2000-byte file that is
    // no module; both exit nonzero and create no output file.
    EXPECT_NE(std::system((packer + " --launcher " + scratch.path + "/big --music " + scratch.path +
                           "/music" + common)
                              .c_str()),
              0);
    const Bytes err = ReadFile(scratch.path + "/err");
    // The whole stderr text is compared, so the "packer: " prefix and the final newline are part
    // of what is checked.
    EXPECT_EQ(
        std::string(err.begin(), err.end()),
        "packer: the launcher image is 20000 bytes, more than the 16884 bytes in front of the payload\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/out"));
    EXPECT_NE(std::system((packer + " --launcher " + scratch.path + "/small --music " + scratch.path +
                           "/cut" + common)
                              .c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "/out"));
    EXPECT_EQ(std::system((packer + " --launcher " + scratch.path + "/small --mask 0x0009 --music " +
                           scratch.path + "/music" + common)
                              .c_str()),
              0);
    const Bytes out = ReadFile(scratch.path + "/out");
    ASSERT_GT(out.size(), static_cast<size_t>(formats::PayloadOffset + 6));
    // The header holds a four-byte child length followed by the mask, so the low byte of --mask
    // 0x0009 is found at PayloadOffset + 4.
    EXPECT_EQ(out[formats::PayloadOffset + 4], 0x09);
}

TEST(ModgenTest, CommittedMusicIsWhatTheGeneratorWrites) {
    ScratchDirectory scratch;
    ASSERT_EQ(std::system((BuildDir + "/tools/modgen " + scratch.path + "/vask.mod").c_str()), 0);
    const Bytes generated = ReadFile(scratch.path + "/vask.mod");
    // The generator's output must equal the committed module byte for byte, so a change to either
    // has to be matched in the other.
    EXPECT_EQ(generated, ReadFile(SourceDir + "/launcher/music/vask.mod"));
    EXPECT_EQ(packer::CheckModule(generated), "");
    // The module, then 0xFF, the end-of-file character and a 128-byte SAUCE record.
    ASSERT_GT(generated.size(), 130u);
    // The record takes the last 128 bytes; it starts with "SAUCE00", and the two bytes in front of
    // it are 0xFF and the end-of-file character 0x1A.
    const size_t record = generated.size() - 128;
    EXPECT_EQ(std::string(generated.begin() + static_cast<long>(record),
                          generated.begin() + static_cast<long>(record) + 7),
              "SAUCE00");
    EXPECT_EQ(generated[record - 2], 0xFF);
    EXPECT_EQ(generated[record - 1], 0x1A);
}

TEST(VaskappTest, LauncherFitsAndThePackageHoldsTheParts) {
    const Bytes launcherImage = ReadFile(BuildDir + "/launcher");
    ASSERT_FALSE(launcherImage.empty());
    EXPECT_LE(launcherImage.size(), static_cast<size_t>(formats::PayloadOffset));
    const Bytes package = ReadFile(BuildDir + "/vaskapp");
    const Bytes child = ReadFile(BuildDir + "/obj/launcher/appgen.child");
    const Bytes music = ReadFile(SourceDir + "/launcher/music/vask.mod");
    // The size is the image's slot, a 6-byte header, the child, one separator byte and the module,
    // with nothing in between.
    ASSERT_EQ(package.size(), formats::PayloadOffset + 6 + child.size() + 1 + music.size());
    EXPECT_TRUE(std::equal(launcherImage.begin(), launcherImage.end(), package.begin()));
    const formats::PayloadHeader header =
        formats::DecodePayloadHeader(package.data() + formats::PayloadOffset);
    EXPECT_EQ(header.childLength, child.size());
    EXPECT_EQ(header.deviceMask, 0x000F);
    EXPECT_EQ(package[formats::PayloadOffset + 6 + child.size()], formats::PayloadSeparator);
}

TEST(VaskappTest, RunsTheInterviewAndLeavesNothingBehind) {
    ScratchDirectory scratch;
    // No key for the interview: the child ends at once; only the run matters here.
    const std::string command = "cd " + scratch.path + " && printf 4 | SHELL=/bin/sh " + BuildDir +
                                "/vaskapp >out 2>/dev/null; echo $? >status";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes status = ReadFile(scratch.path + "/status");
    EXPECT_EQ(std::string(status.begin(), status.end()), "1\n");
    const Bytes out = ReadFile(scratch.path + "/out");
    EXPECT_EQ(std::string(out.begin(), out.end()).substr(0, 66),
              "[1] - SoundBlaster [2] - PC Speeker [3] - Sound Source [4] - None ");
    // Only the shell's two redirect files may remain: the run directory and the extracted files
    // are all gone.
    EXPECT_EQ(DirectoryEntries(scratch.path), (std::vector<std::string>{"out", "status"}));
}

// The release launcher with the real player, on SDL's disk driver: '4' never opens the audio output,
// a device does; an empty music part with a device chosen is reported.
TEST(VaskappTest, ReleaseLauncherWithTheRealPlayer) {
    struct Case {
        const char* name;
        std::string key;
        bool music;
        bool audioOpened;
        std::string ending;
        bool childRuns;
    };
    const Case cases[] = {
        {"no music", "4", true, false, "Please wait. . .", true},
        {"Sound Blaster", "1", true, true, "Please wait. . .", true},
        {"no music, empty music part", "4", false, false, "Please wait. . .", true},
        {"Sound Blaster, empty music part", "1", false, true, "Please wait. . .\nError reading music file.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string user = scratch.path + "/user";
        std::filesystem::create_directory(user);
        // The child lists its descriptors: SDL's recording must not be among them.
        const Bytes child = ToBytes("#!/bin/sh\nls -l /proc/$$/fd > '" + scratch.path + "/fds'\ntouch '" +
                                    scratch.path + "/ran'\n");
        WriteReleasePackage(
            BuildDir + "/vaskapp",
            {static_cast<uint32_t>(child.size()), 0x000F, child, true, c.music ? SmallModule() : Bytes{}},
            scratch.path + "/vaskapp");
        // With SDL's disk driver the output file appears only when audio is actually opened, so
        // its existence tells whether a device was chosen; no delay keeps the run quick.
        const std::string command =
            "cd '" + user + "' && printf " + c.key + " | SHELL=/bin/sh SDL_AUDIODRIVER=disk " +
            "SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + scratch.path + "/audio' ../vaskapp >'" +
            scratch.path + "/out' 2>/dev/null; echo $? >'" + scratch.path + "/status'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const Bytes out = ReadFile(scratch.path + "/out");
        const std::string text(out.begin(), out.end());
        // The min keeps substr in range when the output is shorter than the expected ending.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.ending.size())), c.ending);
        EXPECT_EQ(ReadFile(scratch.path + "/status"), ToBytes("1\n"));
        EXPECT_EQ(std::filesystem::exists(scratch.path + "/audio"), c.audioOpened);
        EXPECT_EQ(std::filesystem::exists(scratch.path + "/ran"), c.childRuns);
        const Bytes fds = ReadFile(scratch.path + "/fds");
        // The child's list of open descriptors must not mention the audio file, so the player's
        // descriptor is closed before the child starts.
        EXPECT_EQ(std::string(fds.begin(), fds.end()).find(scratch.path + "/audio"), std::string::npos);
        EXPECT_TRUE(DirectoryEntries(user).empty());
    }
}

// Standard descriptors closed at the start are not taken by the package or a file of the run: the
// whole interview runs and writes its application file.
TEST(VaskappTest, ClosedStandardDescriptors) {
    const Bytes golden = ReadFile(SourceDir + "/tests/data/e2e/full.app");
    // Each variant starts the program with standard input, output or error closed, so the package
    // and the run's files get low descriptor numbers unless the launcher keeps them off 0 to 2.
    for (const char* closing : {"<&-", "</dev/null >&-", "</dev/null 2>&-"}) {
        SCOPED_TRACE(closing);
        ScratchDirectory scratch;
        const std::string command =
            "cd " + scratch.path +
            " && SHELL=/bin/sh SDL_AUDIODRIVER=dummy VASK_DISPLAY=headless VASK_KEYS=" + SourceDir +
            "/tests/data/e2e/full.keys " + BuildDir + "/vaskapp " + closing + "; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(ReadFile(scratch.path + "/status"), ToBytes("1\n"));
        // The interview is driven by the recorded keys on the headless display, and its
        // application file has to equal the stored copy byte for byte.
        EXPECT_TRUE(ReadFile(scratch.path + "/NyxRay.APP") == golden);
    }
}

}  // namespace
