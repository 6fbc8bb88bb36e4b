// SPDX-License-Identifier: GPL-2.0-or-later
// Kits: vaskkit's faults, named with file and place, for a table of broken kits; and kits built into
// packages that run whole interviews (the default kit byte for byte as the program's own).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/kit_layout.h"
#include "formats/package_layout.h"
#include "tests/art/art_files.h"
#include "tools/vaskkit/kit_compiler.h"

namespace {

namespace fs = std::filesystem;

const std::string SourceDir = VASK_SOURCE_DIR;
const std::string BuildDir = VASK_BUILD_DIR;

struct Scratch {
    fs::path path;
    Scratch() {
        char name[] = "/tmp/vaskkit-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(path); }
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// kit.toml with `from` replaced by `to` (which must be there).
std::function<void(const fs::path&)> Replace(std::string from, std::string to) {
    return [from, to](const fs::path& kit) {
        std::string text = ReadText(kit / "kit.toml");
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteText(kit / "kit.toml", text);
    };
}

// A page of the given height with the given rows (CP437 bytes, CR LF between them).
std::vector<uint8_t> PageArt(const std::vector<std::string>& rows) {
    std::string body;
    for (std::size_t i = 0; i < rows.size(); ++i) body += rows[i] + (i + 1 < rows.size() ? "\r\n" : "");
    return arttest::Art(body, static_cast<int>(rows.size()));
}

struct BrokenKit {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    std::vector<std::string> faults;  // exactly, in order
};

TEST(KitCheckTest, EveryFaultIsNamedWithItsFileAndPlace) {
    const std::string field = "(\xFA\xFA\xFA)";
    const BrokenKit cases[] = {
        {"a wording too few",
         Replace("  \"do you animate?\",\n", ""),
         {"kit.toml:52:11: 4 wordings for the 5 answer fields of pixel.ans"}},
        {"an empty wording that continues nothing",
         Replace("\"do you write XM or IT?\"", "\"\""),
         {"kit.toml:65:3: an empty wording continues the field above, but the field at row 3, column 27 of "
          "tracker.ans is not right below one of the same column and length"}},
        {"a page taller than its room",
         [&](const fs::path& kit) {
             std::vector<std::string> rows(11, " ");
             rows[2] = "  handle " + field;
             WriteBytes(kit / "general.ans", PageArt(rows));
         },
         {"general.ans:1:1: the picture has 11 rows, a page has room for 10"}},
        {"a label longer than the menu allows",
         Replace("\"PIXEL ARTIST\"", "\"PIXEL ARTIST 1997\""),
         {"kit.toml:50:9: the label has 17 characters, this menu entry has room for 14"}},
        {"a position's page missing",
         Replace("\"sysop.ans\"", "\"board.ans\""),
         {"kit.toml:71:8: board.ans: no such file"}},
        {"eight positions",
         [](const fs::path& kit) {
             std::string text = ReadText(kit / "kit.toml");
             for (int i = 0; i < 5; ++i)
                 text +=
                     "\n[[position]]\nlabel = \"MORE\"\npage = \"tracker.ans\"\nanswers = [\"a\", \"b\", "
                     "\"c\"]\n";
             WriteText(kit / "kit.toml", text);
         },
         {"kit.toml:109:1: more than 7 positions"}},
        {"no handle field",
         [](const fs::path& kit) {
             WriteBytes(kit / "general.ans", PageArt({" ", " handle", " ", " ", " "}));
             Replace("answers = [\"handle\", \"real name\", \"e-mail\", \"country\"]", "answers = []")(kit);
         },
         {"general.ans:1:1: the page has no answer field for the handle"}},
        {"a field on the page's frame",
         [&](const fs::path& kit) {
             WriteBytes(kit / "general.ans", PageArt({"a " + field, " handle " + field, " ", " ", " "}));
             Replace("answers = [\"handle\", \"real name\", \"e-mail\", \"country\"]",
                     "answers = [\"handle\"]")(kit);
         },
         {"general.ans:1:4: an answer field lies on the page's frame, outside the page"}},
        {"music that is no module",
         [](const fs::path& kit) { WriteText(kit / "drift.xm", "not music at all"); },
         {"drift.xm:1:1: the music player cannot play it: not a 31-instrument \"M.K.\" module (no \"M.K.\" "
          "tag at "
          "byte 1080), nor an S3M, XM or IT module"}},
        {"an XM cut short",
         [](const fs::path& kit) { WriteText(kit / "drift.xm", ReadText(kit / "drift.xm").substr(0, 400)); },
         {"drift.xm:1:1: the music player cannot play it: it is cut short: 400 bytes"}},
        {"an XM header over nothing",
         [](const fs::path& kit) {
             WriteText(kit / "drift.xm", "Extended Module: " + std::string(2000, '\0'));
         },
         {"drift.xm:1:1: the music player cannot play it: libopenmpt does not read it"}},
        {"a telnet address without a port",
         Replace("\"afterglow.example.net:2323\"", "\"afterglow.example.net\""),
         {"kit.toml:25:10: a telnet address is host:port (port 1-65535)"}},
        {"a phone number of words",
         Replace("telnet = \"afterglow.example.net:2323\"", "phone = \"call us\""),
         {"kit.toml:25:9: a phone number is digits with . - ( ) + / or blanks between"}},
        {"a misspelt key, so the label is missing",
         Replace("label = \"TRACKER\"", "lable = \"TRACKER\""),
         {"kit.toml:61:9: unknown key 'lable' in position 2",
          "kit.toml:60:1: missing key 'label' in position 2"}},
        {"a settings file that is no TOML",
         Replace("[credits]", "[credits"),
         {"kit.toml:34:9: Error while parsing table header: expected ']', saw '\\n'"}},
        {"three faults at once",
         [](const fs::path& kit) {
             Replace("\"PIXEL ARTIST\"", "\"PIXEL ARTIST 1997\"")(kit);
             Replace("\"sysop.ans\"", "\"board.ans\"")(kit);
             Replace("name = \"lumen\"", "name = \"lumen drift\"")(kit);
         },
         {"kit.toml:7:8: the name names the package: letters, digits, '-' and '_' only",
          "kit.toml:50:9: the label has 17 characters, this menu entry has room for 14",
          "kit.toml:71:8: board.ans: no such file"}},
    };
    for (const BrokenKit& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        fs::copy(SourceDir + "/kits/example", scratch.path, fs::copy_options::recursive);
        c.breakIt(scratch.path);
        vaskkit::CompiledKit kit;
        EXPECT_EQ(vaskkit::CompileKit(scratch.path, kit), c.faults);
    }
}

// The guide's limits table (docs/kit.md) says what the code keeps, row for row.
TEST(KitCheckTest, TheGuideStatesTheLimitsTheCodeKeeps) {
    const std::string guide = ReadText(SourceDir + "/docs/kit.md");
    const size_t section = guide.find("\n### Limits\n");
    ASSERT_NE(section, std::string::npos) << "docs/kit.md has no limits table";
    std::vector<std::pair<std::string, int>> documented;
    bool inTable = false;
    for (size_t at = section + 1, end; at < guide.size(); at = end + 1) {
        end = std::min(guide.find('\n', at), guide.size());
        const std::string line = guide.substr(at, end - at);
        if (line.empty() || line[0] != '|') {
            if (inTable) break;
            continue;
        }
        inTable = true;
        if (line.starts_with("|---")) continue;
        const size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        const std::string what = line.substr(2, bar - 2);
        const std::string value = line.substr(bar + 3, line.size() - bar - 5);
        if (what == "limit") continue;
        char* rest = nullptr;
        const long number = std::strtol(value.c_str(), &rest, 10);
        EXPECT_TRUE(!value.empty() && *rest == '\0') << "not a number: " << line;
        documented.emplace_back(what, static_cast<int>(number));
    }
    std::vector<std::pair<std::string, int>> kept;
    for (const formats::KitLimit& limit : formats::KitLimits) kept.emplace_back(limit.what, limit.value);
    EXPECT_EQ(documented, kept);
}

TEST(KitCheckTest, TheKitsInTheTreeAreSound) {
    for (const char* name : {"vask", "example"}) {
        vaskkit::CompiledKit kit;
        EXPECT_EQ(vaskkit::CompileKit(SourceDir + "/kits/" + name, kit), std::vector<std::string>{}) << name;
    }
}

TEST(KitCheckTest, LabelsAreCentredAsTheOriginalOnes) {
    EXPECT_EQ(vaskkit::CentredLabel("ARTIST", 18), "      ARTIST      ");
    EXPECT_EQ(vaskkit::CentredLabel("WRITER (LIT)", 20), "    WRITER (LIT)    ");
    EXPECT_EQ(vaskkit::CentredLabel("SYSOP", 20), "       SYSOP        ");
}

// --- built kits, run -------------------------------------------------------------------------

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error
};

Outcome Shell(const std::string& command) {
    Outcome run;
    const std::string line = command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Outcome VaskkitBuild(const std::string& kit, const fs::path& out) {
    return Shell(BuildDir + "/vaskkit build " + kit + " --out " + out.string() + " --parts " + BuildDir);
}

// The package in a fresh folder with key 1 (the Sound Blaster, on SDL's silent output), headless.
// The launcher swaps to the interview through the user's shell, so one is named as a login would.
Outcome RunPackage(const fs::path& package, const fs::path& dir, const std::string& keys,
                   const std::string& snapshots = "") {
    fs::create_directories(dir);
    return Shell("cd " + dir.string() +
                 " && echo 1 | env SHELL=/bin/sh SDL_AUDIODRIVER=dummy VASK_DISPLAY=headless VASK_KEYS=" +
                 keys + (snapshots.empty() ? "" : " VASK_SNAPSHOTS=" + snapshots) + " " + package.string());
}

TEST(KitBuildTest, ABrokenKitWritesNothing) {
    Scratch scratch;
    fs::copy(SourceDir + "/kits/example", scratch.path / "kit", fs::copy_options::recursive);
    Replace("\"afterglow.example.net:2323\"", "\"afterglow\"")(scratch.path / "kit");
    const Outcome run = VaskkitBuild((scratch.path / "kit").string(), scratch.path / "out");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "kit.toml:25:10: a telnet address is host:port (port 1-65535)\n");
    EXPECT_FALSE(fs::exists(scratch.path / "out"));
}

TEST(KitBuildTest, TheDefaultKitMakesTheDefaultPackage) {
    Scratch scratch;
    const Outcome run = VaskkitBuild(SourceDir + "/kits/vask", scratch.path / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadText(scratch.path / "out" / "vask"), ReadText(BuildDir + "/vaskapp"));
    const Outcome interview = RunPackage(scratch.path / "out" / "vask", scratch.path / "run",
                                         SourceDir + "/tests/data/e2e/full.keys");
    EXPECT_EQ(interview.status, 1) << interview.output;
    EXPECT_EQ(ReadText(scratch.path / "run" / "NyxRay.APP"),
              ReadText(SourceDir + "/tests/data/e2e/full.app"));
}

// The snapshot texts of a headless run, in order.
std::vector<std::string> Snapshots(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const fs::path& f : files) texts.push_back(ReadText(f));
    return texts;
}

TEST(KitBuildTest, TheExampleKitRunsAWholeInterview) {
    Scratch scratch;
    const Outcome run = VaskkitBuild(SourceDir + "/kits/example", scratch.path / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path shots = scratch.path / "shots";
    fs::create_directories(shots);
    const std::string data = SourceDir + "/tests/data/kit/";
    const Outcome interview = RunPackage(scratch.path / "out" / "lumen", scratch.path / "run",
                                         data + "example.keys", shots.string());
    EXPECT_EQ(interview.status, 1) << interview.output;
    EXPECT_EQ(interview.output.find("Error"), std::string::npos) << interview.output;  // the XM played
    EXPECT_EQ(ReadText(scratch.path / "run" / "IrisVale.APP"), ReadText(data + "example.app"));
    // The menu with two positions applied for, as it last waited; the closing picture at the end.
    const std::vector<std::string> texts = Snapshots(shots);
    ASSERT_FALSE(texts.empty());
    const auto menu = std::find_if(texts.rbegin(), texts.rend(),
                                   [](const std::string& t) { return t.find("QUIT") != std::string::npos; });
    ASSERT_NE(menu, texts.rend());
    EXPECT_EQ(*menu, ReadText(data + "example_menu.txt"));
    EXPECT_EQ(texts.back(), ReadText(data + "example_closing.txt"));
    // The page beside it: the kit as data, the group's submission address.
    EXPECT_EQ(ReadText(scratch.path / "out" / "web" / "config.json"),
              "{ \"submissionUrl\": \"https://lumen.example/apply\", \"contact\": \"the Lumen Drift staff at "
              "staff@lumen.example\", \"sourceUrl\": \"\" }\n");
}

TEST(KitBuildTest, ADamagedKitRefusesToStartWithOneLine) {
    Scratch scratch;
    ASSERT_EQ(VaskkitBuild(SourceDir + "/kits/example", scratch.path / "out").status, 0);
    const std::string good = ReadText(scratch.path / "out" / "lumen");
    // The kit and its footer end the child program, in front of the separator and the music.
    const formats::PayloadHeader header =
        formats::DecodePayloadHeader(reinterpret_cast<const uint8_t*>(good.data()) + formats::PayloadOffset);
    const std::size_t childEnd = formats::PayloadOffset + formats::PayloadHeaderBytes + header.childLength;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* why;
    } cases[] = {
        {"a byte changed", [&](std::string& p) { p[childEnd - 100] ^= 0x40; }, "its checksum is wrong"},
        {"the size too large", [&](std::string& p) { p[childEnd - 6] = 0x7F; }, "its size is wrong"},
        {"its start moved", [&](std::string& p) { p[childEnd - 8] = static_cast<char>(p[childEnd - 8] - 1); },
         "it is no kit"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = good;
        c.damage(damaged);
        const fs::path package = scratch.path / "damaged";
        WriteText(package, damaged);
        fs::permissions(package, fs::perms::owner_all);
        const fs::path dir = scratch.path / ("run" + std::to_string(++n));
        const Outcome run = RunPackage(package, dir, SourceDir + "/tests/data/kit/example.keys");
        EXPECT_NE(run.output.find(std::string("\nappgen: the group's kit in this program is damaged (") +
                                  c.why + "); build it again with vaskkit\n"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

}  // namespace
