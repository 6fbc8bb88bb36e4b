// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/door_start.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "appgen/interview/output_file.h"
#include "appgen/interview/prefill.h"

namespace appgen {

bool StartDoor(const door::DoorOptions& options, DoorSession& session, std::string& error) {
    session.options = options;
    if (options.dropFileKind != door::DropFileKind::None) {
        const door::DropFileResult read =
            door::ReadDropFile(options.dropFile, options.dropFileKind == door::DropFileKind::Door32);
        if (!read.ok) {
            error = read.error;
            return false;
        }
        session.dropFile = read.file;
    }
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
    PrefillApplicant(session.dropFile.alias, session.dropFile.realName);
    return true;
}

}  // namespace appgen
