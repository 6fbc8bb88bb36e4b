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
    std::string peer;    // the caller's address on a socket; empty: not known
    int serverNode = 0;  // the node the door's own server gave this session; 0: none
};

// The text a caller beyond the server's caps reads before the door hangs up.
inline constexpr char AllNodesBusyText[] = "All nodes are busy, try later.\r\n";

// As a telnet server of its own, claims this session's node (serverNode); false when the caps are
// reached. Without its own server there is nothing to claim.
bool ClaimServerNode(DoorStart& doorStart);

// The far end's address of a socket ("203.0.113.9", "2001:db8::1"); empty when fd is no socket.
std::string PeerAddress(int fd);

// False with a message in `error` when the drop file, its socket or the out folder cannot be used.
bool StartDoor(const door::DoorOptions& options, DoorStart& doorStart, std::string& error);

// A door that could not start: `reason` goes to standard error, to the caller's screen (left up for the
// caller to read, or until a key) and to the log, with the node and alias when the drop file was read.
void ReportStartFailure(const DoorStart& doorStart, const std::string& reason, const char* program,
                        bool fromLauncher);

// The log's record of a session that ended so: a file written counts however the session then ended,
// a file error is told with its reason, anything else by how the display ended.
door::SessionRecord DoorLogRecord(const DoorStart& doorStart, const ProgramOutcome& outcome,
                                  std::time_t begun, std::time_t ended);
// Appends the record to the --log file (none: nothing); a failure is told on standard error.
void WriteDoorLog(const DoorStart& doorStart, const door::SessionRecord& record);

}  // namespace appgen
