// SPDX-License-Identifier: GPL-2.0-or-later
// The artc program: the generated source for good inputs, and a non-zero exit with the place of
// the fault (and no output file) for bad ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/art/art_files.h"
#include "tests/support/machine_fixture.h"

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct ArtcRun {
    int status;
    std::string output;  // the generated source
    std::string errors;  // standard error
};

ArtcRun RunArtc(const std::string& dir, const std::string& args) {
    const std::string out = dir + "/out.cpp", err = dir + "/err.txt";
    std::remove(out.c_str());
    const std::string command = std::string(VASK_ARTC) + " " + out + " " + args + " 2>" + err;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, vasktest::ReadFile(out), vasktest::ReadFile(err)};
}

TEST(Artc, GeneratesOneBlobWithTheImagesInOrder) {
    const std::string dir = vasktest::MakeTempDir("artc_good");
    WriteBytes(dir + "/a.ans", arttest::Art("\x1b[1;36mA", 1));
    WriteBytes(dir + "/b.ans", arttest::Art("B", 2));
    const ArtcRun run = RunArtc(dir, "FirstImage " + dir + "/a.ans 1 SecondImage " + dir + "/b.ans 2");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("constexpr uint8_t ImageData[" + std::to_string(6 + 160 + 6 + 320) + "]"),
              std::string::npos);
    EXPECT_NE(run.output.find("0x50, 0x00, 0x01, 0x00, 0xA0, 0x00, 0x41, 0x0B, 0x20, 0x07,"),
              std::string::npos)
        << run.output.substr(0, 400);
    EXPECT_NE(run.output.find("const ScreenImage FirstImage{ImageData + 0};"), std::string::npos);
    EXPECT_NE(run.output.find("const ScreenImage SecondImage{ImageData + 166};"), std::string::npos);
}

struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* height;
    std::string message;  // expected on standard error after the path
};

TEST(Artc, RefusesBadArtWithItsPlaceAndWritesNothing) {
    const std::string dir = vasktest::MakeTempDir("artc_bad");
    const BadCase cases[] = {
        {"unsupported sequence", arttest::Art("ok\r\n\x1b[1;36;38m", 2), "2", ":2:1: graphics parameter 38"},
        {"wrong height", arttest::Art("ok", 4), "10",
         ":1:3: the SAUCE record gives 4 lines, the image has 10"},
        {"no SAUCE", std::vector<uint8_t>{'o', 'k'}, "1", ":1:3: no SAUCE record"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/bad.ans";
        WriteBytes(path, c.bytes);
        WriteBytes(dir + "/good.ans", arttest::Art("fine", 1));
        const ArtcRun run = RunArtc(dir, "Good " + dir + "/good.ans 1 Bad " + path + " " + c.height);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(path + c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty());
    }
    const ArtcRun missing = RunArtc(dir, "Gone " + dir + "/missing.ans 1");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find(dir + "/missing.ans:1:1: cannot open the file"), std::string::npos);
}

}  // namespace
