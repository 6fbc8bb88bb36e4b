// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/door_start.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appgen/interview/output_file.h"
#include "appgen/interview/prefill.h"

namespace appgen {

bool StartDoor(const door::DoorOptions& options, DoorStart& doorStart, std::string& error) {
    doorStart.options = options;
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
    KeepExistingApplicationFiles(folder.c_str());
    PrefillApplicant(doorStart.dropFile.alias, doorStart.dropFile.realName);
    return true;
}

door::SessionRecord DoorLogRecord(const DoorStart& doorStart, const ProgramOutcome& outcome,
                                  std::time_t begun, std::time_t ended) {
    door::SessionRecord record;
    record.start = begun;
    record.end = ended;
    record.node = doorStart.dropFile.node;
    // Without a drop file (a telnet server of its own) the alias is the handle as typed.
    record.alias = doorStart.dropFile.alias.empty() ? outcome.handle.Str() : doorStart.dropFile.alias;
    record.fileName = outcome.fileName;
    if (!outcome.fileError.Empty()) {
        record.outcome = door::SessionOutcome::FileError;
        record.reason = outcome.fileError.Str();
    } else if (!outcome.fileName.empty()) {
        record.outcome = door::SessionOutcome::FileWritten;
    } else {
        switch (outcome.how) {
            case platform::DisplayEnd::ConnectionLost:
                record.outcome = door::SessionOutcome::ConnectionLost;
                break;
            case platform::DisplayEnd::TimeUp:
                record.outcome = door::SessionOutcome::TimedOut;
                break;
            case platform::DisplayEnd::IdleUp:
                record.outcome = door::SessionOutcome::IdleTimedOut;
                break;
            case platform::DisplayEnd::Finished:
            case platform::DisplayEnd::Interrupted:
                record.outcome = door::SessionOutcome::Abandoned;
                break;
        }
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
