// SPDX-License-Identifier: GPL-2.0-or-later
// The application file. It goes through one stdio stream that is made when the program is loaded,
// with a buffer of its own, so that writing the file allocates nothing while the program runs.
#include "appgen/interview/application_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/kit.h"
#include "appgen/interview/output_file.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "platform/exit.h"
#include "platform/pc.h"

namespace appgen {

namespace {

constexpr int NoticeWidth = 70;
constexpr uint8_t QuestionRuleLength = 75;
constexpr uint8_t TrailerRuleLength = 70;

constexpr int BoardNameWidth = 19;

int OutputFd = -1;
PendingFile Output;
char OutputBuffer[4096];

ssize_t WriteToOutput(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(OutputFd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A short count (with errno kept) is what stdio handles on every path; -1 is not.
            return static_cast<ssize_t>(done);
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::FILE* MakeOutputStream() {
    std::FILE* stream =
        fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, WriteToOutput, nullptr, nullptr});
    if (stream) std::setvbuf(stream, OutputBuffer, _IOFBF, sizeof OutputBuffer);
    return stream;
}

std::FILE* const OutputStream = MakeOutputStream();

// Ends the program with error; the name of the file that was made goes with it (a door's numbered
// name; none locally, where the chosen name is the handle's).
[[noreturn]] void EndWithFailure(int error, const char* report) {
    platform::EndProgram({.status = error,
                          .report = report ? report : "",
                          .fileName = KeepsExistingApplicationFiles() ? ChosenApplicationFileName() : ""});
}

// Nothing still buffered may reach the file after a failure, not even at exit; the file being written
// never gets a name, so what was there before stays.
void DropOutput() {
    __fpurge(OutputStream);
    std::clearerr(OutputStream);
    AbandonFile(Output);
    OutputFd = -1;
}

[[noreturn]] void FailOutput(std::FILE* file, const char* operation, int error) {
    if (error == 0) error = EIO;
    if (file == OutputStream) DropOutput();
    char report[200];
    // Nobody ever receives a file that looks complete and is not: it was never given its name.
    if (KeepsExistingApplicationFiles())
        std::snprintf(report, sizeof report,
                      "appgen: %s of the application file %s failed: %s; it was removed", operation,
                      ChosenApplicationFileName(), std::strerror(error));
    else
        std::snprintf(report, sizeof report, "appgen: %s of the application file failed: %s", operation,
                      std::strerror(error));
    EndWithFailure(error, report);
}

void Put(std::FILE* file, const void* data, size_t size) {
    errno = 0;
    if (size != 0 && (std::fwrite(data, 1, size, file) != size || std::ferror(file)))
        FailOutput(file, "write", errno);
}

void Put(std::FILE* file, const char* text) {
    Put(file, text, std::strlen(text));
}
void Put(std::FILE* file, const Text& text) {
    Put(file, text.Data(), text.Length());
}
void EndLine(std::FILE* file) {
    Put(file, "\r\n");
}

template <typename T>
void PutLine(std::FILE* file, const T& text) {
    Put(file, text);
    EndLine(file);
}

void Flush(std::FILE* file) {
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) FailOutput(file, "flush", errno);
}

Text FilledToNotice(const Text& text) {
    const int fill = text.Length() < NoticeWidth ? NoticeWidth - text.Length() : 0;
    return text + RepeatChar(static_cast<uint8_t>(fill), ' ');
}

// The system's error number, or 0 when the file is open for writing. A name that cannot be given is
// told now, before anything is written.
int CreateOutput(const Text& fileName) {
    if (!OutputStream) return ENOMEM;
    char name[Text::Capacity + 1];
    std::memcpy(name, fileName.Data(), fileName.Length());
    name[fileName.Length()] = '\0';
    if (std::strlen(name) != static_cast<size_t>(fileName.Length())) return EINVAL;
    DropOutput();
    // Until a file is under way there is none to name in a report.
    SetChosenApplicationFileName("");
    if (const int error = BeginFile(ApplicationFolder(), Output); error != 0) return error;
    if (const int error = CheckName(Output, name, ApplicationNaming()); error != 0) {
        AbandonFile(Output);
        return error;
    }
    SetChosenApplicationFileName(name);
    OutputFd = Output.fd;
    return 0;
}

// In a door the caller and the sysop's log also learn why (the board's screen shows no standard error).
[[noreturn]] void ShowCreateError(const Text& fileName, int error) {
    SetVideoMode(3);
    WriteText(1, 1, 0x8D, 0, "ERROR WRITING APPLICATION!");
    GotoXY(1, 3);
    if (KeepsExistingApplicationFiles()) {
        char report[200];
        const char* why = error == EEXIST   ? "all 99 numbered names are taken"
                          : error == EINVAL ? "the handle makes no file name"
                                            : std::strerror(error);
        std::snprintf(report, sizeof report, "appgen: cannot create the application file %.*s: %s",
                      static_cast<int>(fileName.Length()), reinterpret_cast<const char*>(fileName.Data()),
                      why);
        EndWithFailure(error, report);
    }
    EndWithFailure(error, nullptr);
}

void WriteTrailer(std::FILE* file) {
    PutLine(file, RepeatChar(TrailerRuleLength, '-'));
    PutLine(file, Kit.uploadWording);
    for (int i = 0; i < Kit.boardCount; ++i) {
        const Board& board = Kit.boards[i];
        Put(file, board.name);
        if (board.name.Length() < BoardNameWidth)
            Put(file, RepeatChar(static_cast<uint8_t>(BoardNameWidth - board.name.Length()), ' '));
        PutLine(file, board.address);
    }
    PutLine(file, RepeatChar(TrailerRuleLength, '-'));
    for (int i = 0; i < Kit.creditCount; ++i) PutLine(file, Kit.credits[i]);
}

}  // namespace

Text ApplicationFileError(std::string_view report) {
    if (report.substr(0, 8) == "appgen: ") report.remove_prefix(8);
    return Text(report);
}

void WriteBoxHeader(std::FILE* file, const Text& text) {
    const Text run = RepeatChar(text.Length(), 0xC4);
    Put(file, "\xDA");
    Put(file, run);
    PutLine(file, "---\xF9\xFA.");
    Put(file, "\xB3 ");
    PutLine(file, text);
    Put(file, "\xC0");
    Put(file, run);
    PutLine(file, "---\xF9\xFA.");
}

void WriteQuestionSection(std::FILE* file, int firstQuestion, int lastQuestion, const Text& title) {
    WriteBoxHeader(file, title);
    for (int i = firstQuestion; i <= lastQuestion; ++i) {
        const QuestionRecord& record = Question(i);
        if (!record.question.Empty()) {
            PutLine(file, RepeatChar(QuestionRuleLength, '-'));
            PutLine(file, record.question);
        }
        Put(file, "> ");
        if (record.answer.Empty())
            PutLine(file, "omitted question");
        else
            PutLine(file, record.answer);
    }
    Flush(file);
}

Text WriteApplicationFile(const Text& fileName, const PositionTable& positions) {
    if (const int error = CreateOutput(fileName); error != 0) ShowCreateError(fileName, error);
    std::FILE* file = OutputStream;

    WriteBoxHeader(file, FilledToNotice(Text("Application for ") + Question(HandleRecord).answer));
    const PageInfo& general = GeneralInfoPage();
    WriteQuestionSection(file, general.firstQuestion, general.lastQuestion, "General Information");
    const PageInfo& essay = EssayPage();
    WriteQuestionSection(file, essay.firstQuestion, essay.lastQuestion, "Essay");
    for (int p = 1; p < MenuEntryCount; ++p) {
        const PositionEntry& entry = positions[p - 1];
        const PageInfo& page = PositionPage(p);
        if (entry.applied)
            WriteQuestionSection(file, page.firstQuestion, page.lastQuestion, entry.label);
        else
            WriteBoxHeader(file, FilledToNotice(Text("Applicant not applying for ") + entry.label));
    }
    WriteTrailer(file);

    Flush(file);
    OutputFd = -1;
    char chosen[NAME_MAX + 1] = "";
    const std::string name = fileName.Str();
    if (const int error = FinishFile(Output, name.c_str(), ApplicationNaming(), chosen, sizeof chosen);
        error != 0)
        FailOutput(nullptr, "naming", error);
    SetChosenApplicationFileName(chosen);
    return KeepsExistingApplicationFiles() ? Text(ChosenApplicationFileName()) : fileName;
}

}  // namespace appgen
