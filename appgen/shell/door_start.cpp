// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/door_start.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appgen/interview/output_file.h"
#include "appgen/interview/prefill.h"
#include "door/start_failure.h"

namespace appgen {

namespace {

// A signal's status (128 + its number) as SignalEndStatus makes it.
constexpr int FirstSignalStatus = 129, LastSignalStatus = 128 + 64;

door::SessionOutcome OutcomeOfEnd(platform::DisplayEnd how, int status) {
    using platform::DisplayEnd;
    switch (how) {
        case DisplayEnd::ConnectionLost:
            return door::SessionOutcome::HungUp;
        case DisplayEnd::HalfClosed:
            return door::SessionOutcome::HalfClosed;
        case DisplayEnd::Stalled:
            return door::SessionOutcome::Stalled;
        case DisplayEnd::Hostile:
            return door::SessionOutcome::Hostile;
        case DisplayEnd::Signalled:
            return door::SessionOutcome::Signalled;
        case DisplayEnd::TimeUp:
            return door::SessionOutcome::TimedOut;
        case DisplayEnd::IdleUp:
            return door::SessionOutcome::IdleTimedOut;
        case DisplayEnd::Interrupted:
            return door::SessionOutcome::Abandoned;
        case DisplayEnd::Finished:
            // A signal noticed outside the display's own wait ends the program the same way.
            return status >= FirstSignalStatus && status <= LastSignalStatus
                       ? door::SessionOutcome::Signalled
                       : door::SessionOutcome::Abandoned;
    }
    return door::SessionOutcome::Abandoned;
}

}  // namespace

std::string PeerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr;
        // A caller over IPv4 on a socket of both kinds is logged as IPv4.
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

bool StartDoor(const door::DoorOptions& options, DoorStart& doorStart, std::string& error) {
    doorStart.options = options;
    doorStart.connection.telnet = options.telnet;
    if (options.dropFileKind != door::DropFileKind::None) {
        const door::DropFileResult read =
            door::ReadDropFile(options.dropFile, options.dropFileKind == door::DropFileKind::Door32);
        if (!read.ok) {
            error = read.error;
            return false;
        }
        doorStart.dropFile = read.file;
    }
    if (!door::ChooseConnection(options, doorStart.dropFile, doorStart.connection, error)) return false;
    const std::string folder = options.outDir.empty() ? "." : options.outDir;
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) {
        error = "cannot use the folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = "'" + folder + "' is not a folder";
        return false;
    }
    // Found now, not after the whole interview.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = "cannot write application files into the folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    KeepExistingApplicationFiles(folder.c_str());
    doorStart.peer = PeerAddress(doorStart.connection.inputFd);
    PrefillApplicant(doorStart.dropFile.alias, doorStart.dropFile.realName);
    return true;
}

bool ClaimServerNode(DoorStart& doorStart) {
    const door::DoorOptions& options = doorStart.options;
    if (!options.telnet || options.dropFileKind != door::DropFileKind::None) return true;
    // Servers writing into the same folder share their caps.
    struct stat folder;
    const std::string out = options.outDir.empty() ? "." : options.outDir;
    if (::stat(out.c_str(), &folder) != 0) return true;
    const std::string scope = std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino);
    doorStart.serverNode = door::ClaimNode(scope, doorStart.peer, options.nodes);
    return doorStart.serverNode != 0;
}

void ReportStartFailure(const DoorStart& doorStart, const std::string& reason, const char* program,
                        bool fromLauncher) {
    door::SessionRecord record;
    record.start = std::time(nullptr);
    record.node = doorStart.dropFile.node;
    record.peer = doorStart.peer;
    record.pid = static_cast<long>(getpid());
    record.alias = PlainAlias(doorStart.dropFile.alias);
    record.outcome = door::SessionOutcome::StartFailed;
    record.reason = reason;
    const std::string message = std::string(program) + ": " + reason;
    // Behind the launcher's "Please wait. . ." the message starts on a line of its own.
    std::fprintf(stderr, "%s%s\n", fromLauncher ? "\n" : "", message.c_str());
    std::fflush(stderr);
    // The caller sees it too, where standard error does not already reach the caller's screen.
    const door::BoardConnection& connection = doorStart.connection;
    struct stat output, errors;
    const bool sameScreen = ::fstat(connection.outputFd, &output) == 0 &&
                            ::fstat(STDERR_FILENO, &errors) == 0 && output.st_dev == errors.st_dev &&
                            output.st_ino == errors.st_ino;
    door::ShowStartFailure(connection.inputFd, sameScreen ? -1 : connection.outputFd,
                           connection.telnet || connection.socket, message, door::StartFailureShownMs);
    record.end = std::time(nullptr);
    WriteDoorLog(doorStart, record);
}

door::SessionRecord DoorLogRecord(const DoorStart& doorStart, const ProgramOutcome& outcome,
                                  std::time_t begun, std::time_t ended) {
    door::SessionRecord record;
    record.start = begun;
    record.end = ended;
    record.node = doorStart.dropFile.node != 0 ? doorStart.dropFile.node : doorStart.serverNode;
    record.peer = doorStart.peer;
    record.pid = static_cast<long>(getpid());
    record.alias = !outcome.handle.Empty() ? outcome.handle.Str() : PlainAlias(doorStart.dropFile.alias);
    record.fileName = outcome.fileName;
    if (!outcome.fileError.Empty()) {
        record.outcome = door::SessionOutcome::FileError;
        record.reason = outcome.fileError.Str();
    } else if (!outcome.fileName.empty()) {
        record.outcome = door::SessionOutcome::FileWritten;
    } else {
        record.outcome = OutcomeOfEnd(outcome.how, outcome.status);
        if (record.outcome == door::SessionOutcome::Signalled) record.signal = outcome.status - 128;
    }
    if (doorStart.dropFile.minutesUnread)
        record.note = "no time limit: the drop file's minutes are no number";
    return record;
}

void WriteDoorLog(const DoorStart& doorStart, const door::SessionRecord& record) {
    const std::string& path = doorStart.options.logFile;
    if (path.empty()) return;
    if (const int error = door::AppendLogLine(path, door::FormatLogLine(record)))
        std::fprintf(stderr, "appgen: cannot write the log '%s': %s\n", path.c_str(), std::strerror(error));
}

}  // namespace appgen
