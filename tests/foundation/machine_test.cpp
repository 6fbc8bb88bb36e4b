// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/snapshot.h"
#include "tests/support/machine_fixture.h"

namespace {

using vasktest::MachineTest;
namespace keys = platform::keys;

TEST(KeyScript, ParsesCharactersNamesAndBraces) {
    struct Case {
        const char* text;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"ab", {'a', 'b'}},
        {"a\nb\r\n", {'a', 'b'}},
        {"{Enter}{Esc}{BS}{Tab}{Space}", {keys::Enter, keys::Esc, keys::Backspace, keys::Tab, keys::Space}},
        {"{F1}{F10}{Up}{Down}{Left}{Right}",
         {keys::F1, keys::F10, keys::Up, keys::Down, keys::Left, keys::Right}},
        {"{Home}{End}{Ins}{Del}", {keys::Home, keys::End, keys::Insert, keys::Delete}},
        {"{{x}", {'{', 'x', '}'}},
    };
    for (const Case& c : cases) {
        const platform::KeyScript s = platform::ParseKeyScript(c.text);
        EXPECT_EQ(s.error, "") << c.text;
        EXPECT_EQ(s.keys, c.keys) << c.text;
    }
    for (const char* bad : {"{Enter", "{F11}", "a\tb", "{enter}"}) {
        EXPECT_NE(platform::ParseKeyScript(bad).error, "") << bad;
    }
    EXPECT_NE(platform::ParseKeyScript("ok\n{Nope}").error.find("line 2"), std::string::npos);
}

TEST(Cp437, EveryCodeIsAVisibleCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t u = platform::Cp437ToUnicode[code];
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << code;
    }
    EXPECT_EQ(platform::Cp437ToUnicode[0xFA], U'·');
    EXPECT_EQ(platform::Cp437ToUnicode[0xDB], U'█');
    EXPECT_EQ(platform::Cp437ToUnicode[0x7F], U'⌂');
}

class MachineStateTest : public MachineTest {};

TEST_F(MachineStateTest, SnapshotsAreTakenAtKeyWaitsAndAtExit) {
    const std::string dir = vasktest::MakeTempDir("shots");
    Boot("k", dir);
    pc().colourText[0] = 0xFA;
    pc().colourText[2] = 'x';
    EXPECT_EQ(platform::DosReadKey(), 'k');
    platform::machine::AttachedDisplay()->Finish(pc(), {});
    const std::string first = vasktest::ReadFile(dir + "/0001.txt");
    ASSERT_EQ(first.size(), 25u * 81 + 1);  // the middle dot takes two bytes
    EXPECT_EQ(first.substr(0, 4), "·x ");
    EXPECT_TRUE(std::filesystem::exists(dir + "/0002.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/0003.txt"));
}

TEST_F(MachineStateTest, StartPageComesFromTheLauncher) {
    const std::string dir = vasktest::MakeTempDir("page");
    const std::string path = dir + "/page.bin";
    platform::TextPage page{};
    page[0] = '[';
    page[1] = 0x07;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(page.data(), 1, page.size(), f);
    std::fclose(f);
    EXPECT_TRUE(platform::LoadStartPage(pc(), path.c_str()));
    EXPECT_EQ(CharAt(1, 1), '[');
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(page.data(), 1, 100, f);  // a short page is ignored
    std::fclose(f);
    FillPage('.', 7);
    EXPECT_FALSE(platform::LoadStartPage(pc(), path.c_str()));
    EXPECT_EQ(CharAt(1, 1), '.');
}

TEST_F(MachineStateTest, StartPageCursorStaysWhereTheLauncherLeftIt) {
    const std::string dir = vasktest::MakeTempDir("page_cursor");
    const std::string path = dir + "/page.bin";
    struct Case {
        std::string cursor;  // behind the cells: column, row, 1-based
        int column, row;     // the BIOS cursor afterwards, 0-based
    };
    const Case cases[] = {
        {"\x11\x02", 16, 1},
        {"\x50\x19", 79, 24},
        {"", 5, 5},                          // none given: unchanged
        {std::string("\x00\x02", 2), 5, 5},  // off the page: ignored
        {"\x51\x02", 5, 5},
        {"\x11\x1a", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cursor));
        std::string bytes(platform::PageBytes, ' ');
        bytes += c.cursor;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        pc().cursor.column = 5;
        pc().cursor.row = 5;
        EXPECT_TRUE(platform::LoadStartPage(pc(), path.c_str()));
        EXPECT_EQ(pc().cursor.column, c.column);
        EXPECT_EQ(pc().cursor.row, c.row);
    }
}

TEST_F(MachineStateTest, BiosWaitAndDelaysAdvanceVirtualTime) {
    const uint64_t us = pc().elapsedUs;
    platform::BiosWaitMicroseconds(655360);
    platform::DelayMilliseconds(25);
    EXPECT_EQ(pc().elapsedUs - us, 655360u + 25000u);
    platform::SpeakerTone(350, 5);
    EXPECT_EQ(pc().beepCount, 1u);
    EXPECT_EQ(pc().lastToneHz, 350);
}

}  // namespace
