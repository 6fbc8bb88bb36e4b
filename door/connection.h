// SPDX-License-Identifier: GPL-2.0-or-later
// Which descriptors carry a door's session: the socket a DOOR32.SYS names, or the standard streams.
#pragma once
#include <string>

#include "door/drop_file.h"
#include "door/options.h"

namespace door {

struct BoardConnection {
    int inputFd = 0;
    int outputFd = 1;
    bool telnet = false;  // the door negotiates and escapes itself
    bool socket = false;  // the board's socket, used for both directions
};

// False with `error` when a DOOR32.SYS names a descriptor that is not an open socket of this process.
bool ChooseConnection(const DoorOptions& options, const DropFile& dropFile, BoardConnection& connection,
                      std::string& error);

}  // namespace door
