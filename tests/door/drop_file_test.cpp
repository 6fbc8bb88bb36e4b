// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "door/drop_file.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Lines(std::initializer_list<std::string> lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

std::string Door32(const std::string& commType, const std::string& handle, const std::string& minutes,
                   const std::string& node, const std::string& end = "\r\n") {
    return Lines({commType, handle, "38400", "The Rusted Modem", "17", "Ada Quill", "Nyx Ray", "50", minutes,
                  "1", node},
                 end);
}

TEST(DropFile, Door32Fields) {
    struct Case {
        std::string text;
        door::CommType commType;
        int socket, minutes, node;
        bool minutesUnread = false;
    };
    const Case cases[] = {
        {Door32("2", "7", "45", "3"), door::CommType::Telnet, 7, 45, 3},
        {Door32("2", "7", "45", "3", "\n"), door::CommType::Telnet, 7, 45, 3},
        {Door32(" 2 ", " 12 ", " 45 ", " 3 "), door::CommType::Telnet, 12, 45, 3},
        {Door32("0", "0", "45", "1"), door::CommType::Local, -1, 45, 1},
        // A socket line that names no descriptor is read as none; the connection decides whether one is
        // needed.
        {Door32("2", "-1", "45", "1"), door::CommType::Telnet, -1, 45, 1},
        {Door32("2", "", "45", "1"), door::CommType::Telnet, -1, 45, 1},
        {Door32("2", "99999999", "45", "1"), door::CommType::Telnet, -1, 45, 1},
        {Door32("2", "0", "45", "1"), door::CommType::Telnet, 0, 45, 1},
        // Absurd minutes are clamped to a day, negative ones to one minute; a line without a number
        // sets no limit.
        {Door32("2", "5", "999999999999999", "1"), door::CommType::Telnet, 5, door::MostMinutesLeft, 1},
        {Door32("2", "5", "-20", "1"), door::CommType::Telnet, 5, 1, 1},
        {Door32("2", "5", "lots", "1"), door::CommType::Telnet, 5, 0, 1, true},
        {Door32("2", "5", "", "1"), door::CommType::Telnet, 5, 0, 1, true},
        {Door32("2", "5", "  ", "1"), door::CommType::Telnet, 5, 0, 1, true},
        {Door32("2", "5", "30", "node"), door::CommType::Telnet, 5, 30, 0},
        // The last line without its end, and a DOS end-of-file mark behind it.
        {Door32("2", "9", "30", "4").substr(0, Door32("2", "9", "30", "4").size() - 2) + "\x1a",
         door::CommType::Telnet, 9, 30, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const door::DropFileResult result = door::ReadDoor32(Bytes(c.text));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.file.commType, c.commType);
        EXPECT_EQ(result.file.socket, c.socket);
        EXPECT_EQ(result.file.minutesLeft, c.minutes);
        EXPECT_EQ(result.file.minutesUnread, c.minutesUnread);
        EXPECT_EQ(result.file.node, c.node);
        EXPECT_EQ(result.file.alias, "Nyx Ray");
        EXPECT_EQ(result.file.realName, "Ada Quill");
        EXPECT_EQ(result.file.bbsName, "The Rusted Modem");
    }
}

TEST(DropFile, Door32Refusals) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "DOOR32.SYS has 0 lines, not 11"},
        {Lines({"2", "7", "38400"}, "\r\n"), "DOOR32.SYS has 3 lines, not 11"},
        {Door32("1", "3", "45", "1"), "DOOR32.SYS line 1: a serial port is not supported"},
        {Door32("3", "3", "45", "1"), "DOOR32.SYS line 1: comm type is 0, 1 or 2"},
        {Door32("x", "3", "45", "1"), "DOOR32.SYS line 1: comm type is 0, 1 or 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const door::DropFileResult result = door::ReadDoor32(Bytes(c.text));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
}

// 52 lines as GAP writes them; line n holds "Ln" unless set.
std::string DoorSys(std::map<int, std::string> set, const std::string& end = "\r\n") {
    std::string text;
    for (int n = 1; n <= 52; ++n) text += (set.count(n) ? set[n] : "L" + std::to_string(n)) + end;
    return text;
}

TEST(DropFile, DoorSysFields) {
    struct Case {
        std::string text;
        door::CommType commType;
        int node, minutes, rows;
        std::string realName, alias;
    };
    const Case cases[] = {
        {DoorSys({{1, "COM0:"}, {4, "2"}, {10, "Ada Quill"}, {19, "60"}, {21, "25"}, {36, "Nyx Ray"}}),
         door::CommType::Local, 2, 60, 25, "Ada Quill", "Nyx Ray"},
        {DoorSys({{1, "com1:"}, {4, "7"}, {10, "A"}, {19, "0"}, {21, "24"}, {36, "B"}}, "\n"),
         door::CommType::Serial, 7, 1, 24, "A", "B"},
        {DoorSys({{1, "COM2:"}, {4, "x"}, {10, ""}, {19, "100000"}, {21, "0"}, {36, ""}}),
         door::CommType::Serial, 0, door::MostMinutesLeft, 0, "", ""},
        {DoorSys({{1, "COM0:"}, {4, "1"}, {10, "A"}, {19, ""}, {21, "25"}, {36, "B"}}), door::CommType::Local,
         1, 0, 25, "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const door::DropFileResult result = door::ReadDoorSys(Bytes(c.text));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.file.commType, c.commType);
        EXPECT_EQ(result.file.node, c.node);
        EXPECT_EQ(result.file.minutesLeft, c.minutes);
        EXPECT_EQ(result.file.minutesUnread, c.minutes == 0);
        EXPECT_EQ(result.file.screenRows, c.rows);
        EXPECT_EQ(result.file.realName, c.realName);
        EXPECT_EQ(result.file.alias, c.alias);
        EXPECT_EQ(result.file.socket, -1);
    }
    const std::string shortFile = Lines({"COM0:", "1", "2"}, "\r\n");
    EXPECT_EQ(door::ReadDoorSys(Bytes(shortFile)).error, "DOOR.SYS has 3 lines, not 36 or more");
    EXPECT_EQ(door::ReadDoorSys(Bytes(DoorSys({{1, "LPT1"}}))).error,
              "DOOR.SYS line 1: the port is COM0: to COMn:");
}

TEST(DropFile, NamesKeepTheirBytesForTheCallerToClean) {
    const std::string text = Door32("2", "7", "45", "3");
    std::string hostile = text;
    hostile.replace(hostile.find("Nyx Ray"), 7, std::string("\x1b[2J\0\xff", 6));
    const door::DropFileResult result = door::ReadDoor32(Bytes(hostile));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.file.alias, std::string("\x1b[2J\0\xff", 6));
}

class DropFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("vask-drop-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(DropFileOnDisk, TheNameInAnyCase) {
    std::ofstream(folder_ / "door32.sys") << Door32("2", "6", "20", "2");
    for (const char* name : {"door32.sys", "DOOR32.SYS", "Door32.Sys"}) {
        const door::DropFileResult result = door::ReadDropFile((folder_ / name).string(), true);
        ASSERT_TRUE(result.ok) << name << ": " << result.error;
        EXPECT_EQ(result.file.socket, 6);
    }
    const door::DropFileResult missing = door::ReadDropFile((folder_ / "DOOR.SYS").string(), false);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;
}

TEST_F(DropFileOnDisk, OnlyAPlainFileOfSensibleSize) {
    EXPECT_EQ(door::ReadDropFile(folder_.string(), true).error,
              "'" + folder_.string() + "' is not a plain file");
    std::ofstream(folder_ / "huge.sys") << std::string(door::LargestDropFile + 1, '1');
    EXPECT_EQ(door::ReadDropFile((folder_ / "huge.sys").string(), true).error,
              "'" + (folder_ / "huge.sys").string() + "' is too large for a drop file");
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(door::ReadDropFile((folder_ / "fifo").string(), true).ok)
        << "a FIFO must not block the door";
}

}  // namespace
