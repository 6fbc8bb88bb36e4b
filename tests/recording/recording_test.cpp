// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs of the built program on the recording display (VASK_DISPLAY=recording): the machine's
// clock as a display sees it, the end status handed to the display, the display's own errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/program_run.h"

namespace {

using vasktest::RunResult;

// Runs the program in dir with the given environment on top of VASK_DISPLAY=recording.
RunResult RunRecorded(const std::string& dir, vasktest::Environment env) {
    env.insert(env.begin(), {"VASK_DISPLAY", "recording"});
    return vasktest::RunProgram(dir, env);
}

std::string Script(const char* name) {
    return std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/" + name + ".keys";
}

struct Line {
    uint64_t frame = 0, elapsedUs = 0;
    std::string reason;
    uint64_t value = 0;
    std::string hash;
};

std::vector<Line> ReadRecording(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        Line line;
        std::istringstream fields(row);
        std::string rest;
        EXPECT_TRUE(fields >> line.frame >> line.elapsedUs >> line.reason >> line.value >> line.hash) << row;
        EXPECT_FALSE(fields >> rest) << row;
        EXPECT_EQ(line.hash.size(), 16u) << row;
        lines.push_back(line);
    }
    return lines;
}

// What the machine promises every display: its clock never goes back, a retrace takes a frame, a
// delay or a tone its time; the end comes last, once, with the program's status.
TEST(RecordingDisplay, WholeRunsShowTheMachinesClockAndEndStatus) {
    struct Case {
        const char* script;
        int status;
        const char* blocker;  // a folder in the way of the file, or null
    };
    const Case cases[] = {{"full", 0, nullptr}, {"directory_name", EISDIR, "Dir.APP"}};
    const std::set<std::string> reasons = {"frame", "delay", "tone", "key-wait", "tick", "finish"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string dir = vasktest::MakeTempDir(c.script);
        if (c.blocker) std::filesystem::create_directory(dir + "/" + c.blocker);
        const RunResult run = RunRecorded(dir, {{"VASK_KEYS", Script(c.script)}, {"VASK_RECORD", "rec"}});
        ASSERT_EQ(run.status, c.status) << run.errors;
        const std::string recorded = vasktest::ReadFile(dir + "/rec");
        const std::vector<Line> lines = ReadRecording(recorded);
        ASSERT_GT(lines.size(), 2u);

        std::set<std::string> seen;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            EXPECT_TRUE(reasons.count(line.reason)) << line.reason;
            seen.insert(line.reason);
            if (i + 1 == lines.size()) break;
            const Line& next = lines[i + 1];
            EXPECT_NE(line.reason, "finish") << "line " << i;
            EXPECT_GE(next.frame, line.frame) << "line " << i;
            EXPECT_GE(next.elapsedUs, line.elapsedUs) << "line " << i;
            if (line.reason == "frame") {
                EXPECT_GE(next.frame, line.frame + 1) << "line " << i;
            }
            if (line.reason == "delay" || line.reason == "tone") {
                EXPECT_GE(next.elapsedUs, line.elapsedUs + line.value) << "line " << i;
            }
        }
        EXPECT_EQ(lines.back().reason, "finish");
        EXPECT_EQ(lines.back().value, static_cast<uint64_t>(c.status));
        for (const char* reason : {"frame", "delay", "key-wait"}) EXPECT_TRUE(seen.count(reason)) << reason;
        // Virtual time: nothing of the host's clock gets into a run.
        const std::string again = vasktest::MakeTempDir(std::string(c.script) + "_again");
        if (c.blocker) std::filesystem::create_directory(again + "/" + c.blocker);
        ASSERT_EQ(RunRecorded(again, {{"VASK_KEYS", Script(c.script)}, {"VASK_RECORD", "rec"}}).status,
                  c.status);
        EXPECT_TRUE(vasktest::ReadFile(again + "/rec") == recorded);
    }
}

// Without a file to record into the program does not start.
TEST(RecordingDisplay, UnusableRecordFilesStopTheProgramWithAMessage) {
    struct Case {
        const char* name;
        const char* record;  // nullptr: not set
        const char* message;
    };
    const Case cases[] = {
        {"unset", nullptr, "VASK_RECORD=<file>"},
        {"empty", "", "VASK_RECORD=<file>"},
        {"missing_folder", "no/such/folder/rec", "cannot write the recording to no/such/folder/rec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = vasktest::MakeTempDir(c.name);
        std::vector<std::pair<std::string, std::string>> env = {{"VASK_KEYS", Script("full")}};
        if (c.record) env.emplace_back("VASK_RECORD", c.record);
        const RunResult run = RunRecorded(dir, env);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir + "/NyxRay.APP"));
    }
}

}  // namespace
