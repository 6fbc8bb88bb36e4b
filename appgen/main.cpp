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

#include "appgen/interview/kit.h"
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

// Behind the launcher, what it needs to log this session's end should the process be killed outright.
void LeaveEndNote(const appgen::DoorStart& doorStart) {
    const char* path = std::getenv(platform::EndNoteVariable);
    const std::string& logFile = doorStart.options.logFile;
    if (!path || !*path || logFile.empty()) return;
    door::SessionRecord record;
    record.start = std::time(nullptr);
    record.node = doorStart.dropFile.node;
    record.alias = doorStart.dropFile.alias;
    const std::string note = std::to_string(record.start) + "\n" + logFile + "\n" +
                             door::FormatLogStart(record) + "ended abnormally (signal ";
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, note.data(), note.size()) < 0) {
    }
    close(fd);
}

// A compiled kit in a file (vaskkit writes one for its preview); false with why when it is no kit.
bool LoadKitFile(const std::string& path, const char*& why) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) {
        why = "cannot read VASK_KIT";
        return false;
    }
    uint8_t* room = appgen::KitRoom();
    const size_t size = std::fread(room, 1, formats::KitMaxBytes, file);
    std::fclose(file);
    return appgen::LoadKit(room, size, why);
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
        if (!LoadKitFile(platform::EnvText("VASK_KIT"), why)) {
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
    std::vector<uint16_t> scriptKeys;
    // A door runs over its connection; a display named in the environment (the tests' headless runs)
    // still wins.
    const char* chosen = std::getenv("VASK_DISPLAY");
    const bool overConnection = options.door && !(chosen && *chosen);
    if (overConnection) LeaveEndNote(doorStart);
    unsetenv(platform::EndNoteVariable);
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
        preview.empty() ? appgen::RunApplicationGenerator()
                        : appgen::RunPreview(preview, platform::EnvText("VASK_PREVIEW_FAULT"));
    std::fflush(stdout);
    display->Finish(platform::ThePc(), outcome);
    // Only now, with the screen given back, does the report stay readable.
    if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
    if (overConnection)
        appgen::WriteDoorLog(doorStart, appgen::DoorLogRecord(doorStart, outcome, start, std::time(nullptr)));
    std::exit(outcome.status);
}
