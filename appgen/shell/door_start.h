// SPDX-License-Identifier: GPL-2.0-or-later
// A door's start: the drop file read, the names typed in advance, the folder for the files checked.
#pragma once
#include <ctime>
#include <string>

#include "appgen/shell/program.h"
#include "door/connection.h"
#include "door/drop_file.h"
#include "door/options.h"
#include "door/session_log.h"
#include "platform/display.h"

namespace appgen {

struct DoorStart {
    door::DoorOptions options;
    door::DropFile dropFile;  // defaults when there is none (--stdio)
    door::BoardConnection connection;
};

// False with a message in `error` when the drop file, its socket or the out folder cannot be used.
bool StartDoor(const door::DoorOptions& options, DoorStart& doorStart, std::string& error);

// The log's record of a session that ended so: a file written counts however the session then ended,
// a file error is told with its reason, anything else by how the display ended.
door::SessionRecord DoorLogRecord(const DoorStart& doorStart, const ProgramOutcome& outcome,
                                  std::time_t begun, std::time_t ended);
// Appends the record to the --log file (none: nothing); a failure is told on standard error.
void WriteDoorLog(const DoorStart& doorStart, const door::SessionRecord& record);

}  // namespace appgen
