// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/connection.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace door {

bool ChooseConnection(const DoorOptions& options, const DropFile& dropFile, BoardConnection& connection,
                      std::string& error) {
    connection = BoardConnection{};
    connection.telnet = options.telnet;
    const bool boardSocket = !options.stdio && options.dropFileKind == DropFileKind::Door32 &&
                             dropFile.commType == CommType::Telnet;
    if (!boardSocket) return true;
    if (dropFile.socket < 0) {
        error =
            "DOOR32.SYS names no socket on line 2 (comm type 2): a board that runs its doors on the "
            "standard streams needs --stdio";
        return false;
    }
    // The board leaves the socket open across exec; a number that is not one (a stale drop file, a
    // board that closed it) must not make the door read or write some other file.
    struct stat status;
    if (fcntl(dropFile.socket, F_GETFD) < 0 || fstat(dropFile.socket, &status) != 0 ||
        !S_ISSOCK(status.st_mode)) {
        error =
            "DOOR32.SYS names socket " + std::to_string(dropFile.socket) + ", which is not an open socket";
        return false;
    }
    connection.inputFd = dropFile.socket;
    connection.outputFd = dropFile.socket;
    connection.socket = true;
    return true;
}

}  // namespace door
