// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/door_start.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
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
    if (!door::ChooseConnection(options, session.dropFile, session.connection, error)) return false;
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
    // The terminal display reads its code page from the environment.
    setenv("VASK_CHARSET", options.charset == door::Charset::Cp437 ? "cp437" : "utf8", 1);
    PrefillApplicant(session.dropFile.alias, session.dropFile.realName);
    return true;
}

}  // namespace appgen
