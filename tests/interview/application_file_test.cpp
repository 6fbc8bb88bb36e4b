// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/application_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "appgen/interview/output_file.h"
#include "platform/exit.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using appgen::Question;
using appgen::Text;

// Appends CR LF, the line end every expected line of the application file carries.
std::string L(const std::string& s) {
    return s + "\r\n";
}
// A rule of n hyphens; the question sections expect 75 of them.
std::string Rule(int n) {
    return std::string(n, '-');
}
// Builds the header expected for t. The top line is a corner byte, one run byte per byte of t,
// then a fixed tail. The middle line is a side byte, a blank and t. The bottom line is like the
// top with another corner. For "Essay" the top line is 1 + 5 + 3 + 2 + 1 = 12 bytes before its CR
// LF, which matches the first literal case below.
std::string Box(const std::string& t) {
    const std::string run(t.size(), '\xC4');
    return L("\xDA" + run + "---\xF9\xFA.") + L("\xB3 " + t) + L("\xC0" + run + "---\xF9\xFA.");
}

// A stream that keeps what reaches its "disk" in a string, or refuses every write.
struct Sink {
    // Everything SinkWrite accepted, appended in the order stdio handed it over.
    std::string disk;
    // When nonzero, every write fails with this errno; the failure tests set ENOSPC so writes fail
    // as on a full disk.
    int error = 0;
};
// Write callback for fopencookie. It reports the whole size as written, so stdio never retries
// part of a buffer. On error it sets errno and returns -1, which stdio turns into a failed write
// or flush.
ssize_t SinkWrite(void* cookie, const char* data, size_t size) {
    auto* sink = static_cast<Sink*>(cookie);
    if (sink->error != 0) {
        errno = sink->error;
        return -1;
    }
    sink->disk.append(data, size);
    return static_cast<ssize_t>(size);
}
// The read, seek and close callbacks are null, so the stream only writes and closing it frees
// nothing in the sink. The buffer mode decides when bytes reach disk: _IOFBF keeps up to 8192
// bytes until a flush or fclose, while _IONBF passes each write straight to SinkWrite. setvbuf is
// called before any output, as it must be.
std::FILE* OpenSink(Sink& sink, int bufferMode) {
    std::FILE* f = fopencookie(&sink, "w", cookie_io_functions_t{nullptr, SinkWrite, nullptr, nullptr});
    std::setvbuf(f, nullptr, bufferMode, 8192);
    return f;
}

// Runs the program's code with the working folder set to a fresh temporary one.
class ApplicationFileTest : public vasktest::MachineTest {
  protected:
    // The interview state is reset and home_ is recorded before the working folder moves. TearDown
    // can then go back, and each test starts from the same catalogue.
    void SetUp() override {
        MachineTest::SetUp();
        appgen::ResetInterview();
        home_ = fs::current_path();
        dir_ = vasktest::MakeTempDir("cwd");
        fs::current_path(dir_);
    }
    // The working folder goes back to home_ first. Then the file-writing setting and the interview
    // state are put back before the machine fixture tears down, so a test that calls
    // KeepExistingApplicationFiles leaves nothing for the next.
    void TearDown() override {
        fs::current_path(home_);
        appgen::ReplaceApplicationFiles();
        appgen::ResetInterview();
        MachineTest::TearDown();
    }

    // The fresh temporary folder that is the working folder during a test; tests build absolute
    // paths from it.
    std::string dir_;

  private:
    fs::path home_;
};

TEST_F(ApplicationFileTest, BoxHeaderIsOpenOnTheRightAndAsWideAsItsText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The empty text gives a header with no run at all; the last case shows the bytes are written
    // as held.
    const Case cases[] = {
        {"Essay",
         "\xDA\xC4\xC4\xC4\xC4\xC4---\xF9\xFA.\r\n\xB3 Essay\r\n\xC0\xC4\xC4\xC4\xC4\xC4---\xF9\xFA.\r\n"},
        {"", "\xDA---\xF9\xFA.\r\n\xB3 \r\n\xC0---\xF9\xFA.\r\n"},
        {"      ARTIST      ", Box("      ARTIST      ")},
        {std::string(70, 'x'), Box(std::string(70, 'x'))},
        {"\xCE|11%", Box("\xCE|11%")},  // bytes as held: no pipe codes, no conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Sink sink;
        // Full buffering with fclose before the check, so the whole header has reached disk when
        // compared.
        std::FILE* f = OpenSink(sink, _IOFBF);
        appgen::WriteBoxHeader(f, Text(c.text));
        std::fclose(f);
        EXPECT_EQ(sink.disk, c.expected);
    }
    // For 70 bytes the top and bottom lines are 1 + 70 + 3 + 2 + 1 = 77 bytes and the middle line
    // is 1 + 1 + 70 = 72, each plus CR LF.
    EXPECT_EQ(Box(std::string(70, 'x')).size(), 77u + 2 + 72 + 2 + 77 + 2);
}

TEST_F(ApplicationFileTest, QuestionSectionWritesRulesQuestionsAndAnswerLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> answers;
        int first, last;
        std::string expected;
    };
    // The answer line written for a record that has no answer.
    const std::string omitted = L("> omitted question");
    // Records 2 and 3 share one wording. The section writes the rule and the wording once, then
    // one answer line per record, as the first three cases show.
    const std::string style = L(Rule(75)) + L("how would you describe your style (2 lines)?");
    const Case cases[] = {
        {"two lines, none typed", {}, 2, 3, Box("T") + style + omitted + omitted},
        {"first line only", {{2, "clean"}}, 2, 3, Box("T") + style + L("> clean") + omitted},
        {"second line only", {{3, "lines"}}, 2, 3, Box("T") + style + omitted + L("> lines")},
        {"blanks are an answer",
         {{4, "   "}},
         4,
         4,
         Box("T") + L(Rule(75)) + L("how long do you spend on a pic?") + L(">    ")},
        {"question kept with its trailing blank",
         {{6, "10"}},
         6,
         6,
         Box("T") + L(Rule(75)) + L("on a scale of 1 to 10 (1=worst,10=best) rate yourself: ") + L("> 10")},
        {"answers as typed",
         {{47, " Ann  Lee "}},
         47,
         47,
         Box("T") + L(Rule(75)) + L("real name") + L(">  Ann  Lee ")},
        {"full width answer",
         {{53, std::string(74, 'e')}},
         53,
         54,
         Box("T") + L(Rule(75)) + L("essay") + L("> " + std::string(74, 'e')) + omitted},
    };
    // ResetCatalogue runs for each case so answers set by an earlier case do not show in this
    // one's section.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appgen::ResetCatalogue();
        for (const auto& [number, answer] : c.answers) Question(number).answer = Text(answer);
        Sink sink;
        std::FILE* f = OpenSink(sink, _IOFBF);
        // Unlike a header alone (next test), the section is expected on disk before fclose, so
        // writing a section ends with the stream flushed.
        appgen::WriteQuestionSection(f, c.first, c.last, "T");
        // The section reaches the disk before the stream is closed.
        EXPECT_EQ(sink.disk, c.expected);
        std::fclose(f);
    }
}

TEST_F(ApplicationFileTest, BoxHeaderAloneWaitsInTheBuffer) {
    Sink sink;
    std::FILE* f = OpenSink(sink, _IOFBF);
    appgen::WriteBoxHeader(f, "x");
    // Nothing yet: without a flush the header stays in the 8192-byte buffer, and only fclose
    // delivers it.
    EXPECT_EQ(sink.disk, "");
    std::fclose(f);
    EXPECT_EQ(sink.disk, Box("x"));
}

// The state a run leaves when MUSICIAN was applied for and ARTIST withdrawn (the "withdrawn" run).
TEST_F(ApplicationFileTest, WholeFileMatchesItsGolden) {
    // Records 46, 53 and 7 are answered and the second position entry is marked applied, matching
    // the state described above.
    Question(46).answer = "Wanda";
    Question(53).answer = "Essay line";
    Question(7).answer = "MOD";
    appgen::PositionEntries[1].applied = true;
    // A longer file already sits at the name. The golden comparison proves it is truncated, since
    // otherwise 10000 bytes of 'o' would trail or mix in.
    std::ofstream(dir_ + "/Wanda.APP") << std::string(10000, 'o');  // replaced, not appended to

    appgen::WriteApplicationFile("Wanda.APP", appgen::PositionEntries);

    const std::string golden = vasktest::ReadFile(VASK_SOURCE_DIR "/tests/data/e2e/withdrawn.app");
    // Stops here if the golden could not be read, rather than reporting a mismatch against
    // nothing.
    ASSERT_FALSE(golden.empty());
    // EXPECT_TRUE on == so that a mismatch does not print both files.
    EXPECT_TRUE(vasktest::ReadFile(dir_ + "/Wanda.APP") == golden);
}

TEST_F(ApplicationFileTest, FileThatCannotBeCreatedShowsTheErrorAndEndsWithItsNumber) {
    struct Case {
        const char* name;
        int status;
    };
    // Sets up a folder bearing a file name, a plain subfolder, a link to a real file and a
    // dangling link to an absolute path. The final checks prove nothing was written through any of
    // them.
    fs::create_directory(dir_ + "/Dir.APP");
    fs::create_directory(dir_ + "/a");
    std::ofstream(dir_ + "/target") << "keep";
    fs::create_symlink("target", dir_ + "/Link.APP");
    fs::create_symlink("/nonexistent-vask-folder/x", dir_ + "/Away.APP");
    // Names that are not a single plain name in the working folder (a slash, '.', '..', empty) end
    // with EINVAL. The folder ends with EISDIR, and both links, dangling or not, end with ELOOP.
    const Case cases[] = {
        {"a/b.APP", EINVAL}, {"/tmp/x.APP", EINVAL}, {".", EINVAL},       {"..", EINVAL},
        {"", EINVAL},        {"Dir.APP", EISDIR},    {"Link.APP", ELOOP}, {"Away.APP", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A filled page, so the test sees the error row and row 2 drawn over it.
        FillPage('#', 0x1E);
        // Stays -1 if no ProgramEnding is thrown, which fails the check.
        int status = -1;
        try {
            appgen::WriteApplicationFile(c.name, appgen::PositionEntries);
        } catch (const platform::ProgramEnding& ended) {
            status = ended.ending.status;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(pc().videoMode, 3);
        EXPECT_EQ(RowText(1), "ERROR WRITING APPLICATION!" + std::string(54, ' '));
        EXPECT_EQ(AttrAt(1, 1), 0x8D);
        EXPECT_EQ(AttrAt(26, 1), 0x8D);
        EXPECT_EQ(RowText(2), std::string(80, ' '));
        EXPECT_EQ(pc().cursor.column, 0);
        EXPECT_EQ(pc().cursor.row, 2);
    }
    // Nothing was created through a bad name: both folders are still empty, the link's target
    // keeps its text and the dangling link's folder was never made.
    EXPECT_TRUE(fs::is_empty(dir_ + "/a"));
    EXPECT_TRUE(fs::is_empty(dir_ + "/Dir.APP"));
    EXPECT_EQ(vasktest::ReadFile(dir_ + "/target"), "keep");
    EXPECT_FALSE(fs::exists("/nonexistent-vask-folder"));
}

TEST_F(ApplicationFileTest, FailedWriteOrFlushEndsAtOnceWithTheSystemError) {
    struct Case {
        const char* what;
        int bufferMode;
        void (*write)(std::FILE*);
        std::string report;
    };
    // The unbuffered stream fails on the header's first write. The buffered one takes writes into
    // its buffer and fails only at the flush that ends the section, so each report names its step.
    const Case cases[] = {
        {"unbuffered header", _IONBF, [](std::FILE* f) { appgen::WriteBoxHeader(f, "Essay"); },
         "appgen: write of the application file failed: No space left on device"},
        {"buffered section", _IOFBF, [](std::FILE* f) { appgen::WriteQuestionSection(f, 53, 59, "Essay"); },
         "appgen: flush of the application file failed: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sink sink;
        sink.error = ENOSPC;
        std::FILE* f = OpenSink(sink, c.bufferMode);
        // A default Ending, whose fields fail the checks if nothing is thrown.
        platform::Ending ending;
        try {
            c.write(f);
        } catch (const platform::ProgramEnding& ended) {
            ending = ended.ending;
        }
        EXPECT_EQ(ending.report, c.report);
        EXPECT_EQ(ending.fileName, "") << "no file was made: the log names none";
        const int status = ending.status;
        EXPECT_EQ(status, ENOSPC);
        std::fclose(f);
    }
}

// In a door the caller and the sysop learn why a file could not be made: the report goes to the
// caller's connection and the log (the screen itself is as locally).
TEST_F(ApplicationFileTest, DoorReportsWhyTheFileCannotBeCreated) {
    struct Case {
        const char* folder;
        const char* name;
        int status;
        std::string report;
    };
    // The "full" folder holds Nyx.APP and Nyx.A01 to Nyx.A99 (n = 7 gives Nyx.A07). Every numbered
    // alternative is taken, so the first case ends with EEXIST.
    fs::create_directory(dir_ + "/full");
    std::ofstream(dir_ + "/full/Nyx.APP") << "taken";
    for (int n = 1; n <= 99; ++n)
        std::ofstream(dir_ + "/full/Nyx.A" + (n < 10 ? "0" : "") + std::to_string(n));
    const Case cases[] = {
        {"full", "Nyx.APP", EEXIST,
         "appgen: cannot create the application file Nyx.APP: all 99 numbered names are taken"},
        {".", "AC/DC.APP", EINVAL,
         "appgen: cannot create the application file AC/DC.APP: the handle makes no file name"},
        {"gone", "Nyx.APP", ENOENT,
         "appgen: cannot create the application file Nyx.APP: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case keeps existing files in its own folder; "gone" is never created, which gives
        // ENOENT.
        appgen::KeepExistingApplicationFiles((dir_ + "/" + c.folder).c_str());
        platform::Ending ending;
        try {
            appgen::WriteApplicationFile(c.name, appgen::PositionEntries);
        } catch (const platform::ProgramEnding& ended) {
            ending = ended.ending;
        }
        EXPECT_EQ(ending.report, c.report);
        EXPECT_EQ(ending.fileName, "") << "no file was made: the log names none";
        const int status = ending.status;
        EXPECT_EQ(status, c.status);
        // The screen shows the same error row as in the local cases above.
        EXPECT_EQ(RowText(1), "ERROR WRITING APPLICATION!" + std::string(54, ' '));
    }
}

}  // namespace
