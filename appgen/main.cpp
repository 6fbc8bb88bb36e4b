// SPDX-License-Identifier: GPL-2.0-or-later
// The ApplicationGenerator: the interactive program that the launcher runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "appgen/interview/interview.h"
#include "appgen/interview/kit.h"
#include "appgen/interview/prefill.h"
#include "appgen/shell/door_start.h"
#include "appgen/shell/preview.h"
#include "appgen/shell/program.h"
#include "appgen/shell/run_leftovers.h"
#include "door/session_log.h"
#include "platform/display_factory.h"
#include "platform/display_support.h"
#include "platform/door/door_display.h"
#include "platform/handover.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vask_version.h"

namespace {

// A closed standard descriptor would be taken by the first file opened (the application file would
// receive what is meant for standard error); a failed write to a pipe or past a file-size limit is
// reported instead of ending the program unseen.
void PrepareProcess() {
    int fd;
    while ((fd = open("/dev/null", O_RDWR)) >= 0 && fd <= STDERR_FILENO) {
    }
    if (fd > STDERR_FILENO) close(fd);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    // Noted, and acted on by the display at its next wait; the terminal display has its own.
    platform::CatchEndingSignals();
}

platform::DoorSetup DoorSetupOf(const appgen::DoorStart& doorStart) {
    platform::DoorSetup setup;
    setup.inputFd = doorStart.connection.inputFd;
    setup.outputFd = doorStart.connection.outputFd;
    // A board's socket speaks telnet as it came from the caller.
    setup.telnet = doorStart.connection.telnet || doorStart.connection.socket;
    setup.charset = doorStart.options.charset;
    setup.charsetChosen = doorStart.options.charsetChosen;
    setup.minutesLeft = doorStart.dropFile.minutesLeft;
    setup.idleSeconds = doorStart.options.idleSeconds;
    setup.screenRows = doorStart.dropFile.screenRows;
    // Raw telnet without a drop file: the door is the server, no board takes the caller over after it.
    setup.ownServer = doorStart.options.telnet && doorStart.options.dropFileKind == door::DropFileKind::None;
    if (doorStart.options.dropFileKind != door::DropFileKind::None && doorStart.options.boardWait)
        setup.boardWaitSeconds = door::BoardWaitSeconds;
    return setup;
}

const appgen::DoorStart* NotedDoor = nullptr;
std::string NotePath;  // the launcher's note; empty: none

// Behind the launcher, what it needs to log this session's end should the process be killed outright;
// written again once the handle is typed, so that the line names it.
void LeaveEndNote(const appgen::DoorStart& doorStart, const std::string& alias) {
    const std::string& logFile = doorStart.options.logFile;
    if (NotePath.empty() || logFile.empty()) return;
    door::SessionRecord record;
    record.start = std::time(nullptr);
    record.node = doorStart.dropFile.node != 0 ? doorStart.dropFile.node : doorStart.serverNode;
    record.peer = doorStart.peer;
    record.pid = static_cast<long>(getpid());
    record.alias = alias;
    std::tm local{};
    const long offset = localtime_r(&record.start, &local) ? local.tm_gmtoff : 0;
    static std::time_t begun = record.start;
    // The zone as the log writes it ("+01:00"), behind its offset plus a day (never negative).
    const std::string zone = door::FormatLogTime(record.start).substr(19);
    const std::string note = std::to_string(begun) + "\n" + std::to_string(offset + 86400) + zone + "\n" +
                             logFile + "\n" + door::FormatLogFields(record) + "signal ";
    // Replaced in one step: the launcher never reads half a note.
    const std::string part = NotePath + ".new";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size());
    close(fd);
    if (!written || rename(part.c_str(), NotePath.c_str()) != 0) unlink(part.c_str());
}

void NoteHandle(const appgen::Text& handle) {
    if (NotedDoor) LeaveEndNote(*NotedDoor, handle.Str());
}

// The screen cell of the preview's fault, as vaskkit gives it: "row:column"; none otherwise.
appgen::FaultCell PreviewFaultCell() {
    appgen::FaultCell at;
    if (std::sscanf(platform::EnvText("VASK_PREVIEW_FAULT_AT").c_str(), "%d:%d", &at.row, &at.column) != 2)
        return {};
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    if (const char* childPath = std::getenv(platform::ChildPathVariable))
        appgen::RemoveStaleRunDirectories(childPath);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("appgen " VASK_VERSION_TEXT "\n" VASK_LICENCE_TEXT, stdout);
        return 0;
    }
    std::string error;
    bool fromLauncher = false;
    const std::vector<std::string> arguments = door::ProgramArguments(argc, argv, fromLauncher);
    const char* program = fromLauncher ? "vaskapp" : "appgen";
    // A group's kit rides behind the program; a damaged one is never shown as a wrong screen. The
    // line starts on a line of its own (behind the launcher's "Please wait. . .").
    const char* why = nullptr;
    if (appgen::LoadAppendedKit("/proc/self/exe", why) < 0) {
        std::fprintf(stderr,
                     "\n%s: the group's kit in this program is damaged (%s); build it again with vaskkit\n",
                     program, why);
        return 2;
    }
    // vaskkit preview: one page of the kit compiled into VASK_KIT, instead of the interview.
    const std::string preview = platform::EnvText("VASK_PREVIEW");
    if (!preview.empty()) {
        if (!appgen::LoadKitFile(platform::EnvText("VASK_KIT").c_str(), appgen::KitRoom(), why)) {
            std::fprintf(stderr, "appgen: the kit to preview: %s\n", why);
            return 2;
        }
        // After the kit: it says how many positions there are.
        if (!appgen::KnownPreviewPage(preview)) {
            std::fprintf(stderr, "appgen: no page '%s' to preview\n", preview.c_str());
            return 2;
        }
    }
    door::DoorOptions options;
    if (const int status = door::HandleCommandLine(arguments, program, fromLauncher, options); status >= 0)
        return status;
    appgen::DoorStart doorStart;
    if (options.door && !appgen::StartDoor(options, doorStart, error)) {
        appgen::ReportStartFailure(doorStart, error, program, fromLauncher);
        return door::BadOptionStatus;
    }
    if (options.door && !appgen::ClaimServerNode(doorStart)) {
        // Told at once and closed: a caller beyond the caps costs no session.
        // Behind the launcher's "Please wait. . ." on a line of its own.
        const bool behindLauncher = std::getenv(platform::ChildPathVariable) != nullptr;
        const std::string busy = std::string(behindLauncher ? "\r\n" : "") + appgen::AllNodesBusyText;
        if (write(doorStart.connection.outputFd, busy.data(), busy.size()) < 0) {
        }
        door::SessionRecord record =
            appgen::DoorLogRecord(doorStart, {}, std::time(nullptr), std::time(nullptr));
        record.outcome = door::SessionOutcome::Busy;
        appgen::WriteDoorLog(doorStart, record);
        return 1;
    }
    std::vector<uint16_t> scriptKeys;
    // A door runs over its connection; a display named in the environment (the tests' headless runs)
    // still wins.
    const char* chosen = std::getenv("VASK_DISPLAY");
    const bool overConnection = options.door && !(chosen && *chosen);
    // The variable is the launcher's word to the program alone: nothing the program starts sees it.
    if (const char* note = std::getenv(platform::EndNoteVariable); note && overConnection) NotePath = note;
    unsetenv(platform::EndNoteVariable);
    if (overConnection) {
        LeaveEndNote(doorStart, appgen::PlainAlias(doorStart.dropFile.alias));
        NotedDoor = &doorStart;
        appgen::HandleKept = NoteHandle;
    }
    std::unique_ptr<platform::Display> display =
        overConnection ? platform::MakeDoorDisplay(DoorSetupOf(doorStart), error)
                       : platform::MakeDisplayFromEnvironment(scriptKeys, error);
    if (!display) {
        std::fprintf(stderr, "appgen: %s\n", error.c_str());
        return 2;
    }
    const std::time_t start = std::time(nullptr);
    platform::StartMachine(*display, std::move(scriptKeys));
    // Every end, a signal's or a lost connection's deep in a wait too, comes back here as the run's
    // outcome; the display gives the screen back once, and how the session ended is logged.
    const appgen::ProgramOutcome outcome =
        preview.empty()
            ? appgen::RunApplicationGenerator()
            : appgen::RunPreview(preview, platform::EnvText("VASK_PREVIEW_FAULT"), PreviewFaultCell(),
                                 {platform::EnvText("VASK_KIT"), platform::EnvText("VASK_PREVIEW_STATE")});
    std::fflush(stdout);
    display->Finish(platform::ThePc(), outcome);
    // Only now, with the screen given back, does the report stay readable.
    if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
    if (overConnection)
        appgen::WriteDoorLog(doorStart, appgen::DoorLogRecord(doorStart, outcome, start, std::time(nullptr)));
    std::exit(outcome.status);
}
