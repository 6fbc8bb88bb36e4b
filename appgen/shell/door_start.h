// SPDX-License-Identifier: GPL-2.0-or-later
// A door's start: the drop file read, the names typed in advance, the folder for the files checked.
#pragma once
#include <string>

#include "door/connection.h"
#include "door/drop_file.h"
#include "door/options.h"

namespace appgen {

struct DoorSession {
    door::DoorOptions options;
    door::DropFile dropFile;  // defaults when there is none (--stdio)
    door::DoorConnection connection;
};

// False with a message in `error` when the drop file, its socket or the out folder cannot be used.
bool StartDoor(const door::DoorOptions& options, DoorSession& session, std::string& error);

}  // namespace appgen
