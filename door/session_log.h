// SPDX-License-Identifier: GPL-2.0-or-later
// The sysop's session log: one line per session, appended whole so that nodes never interleave.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace door {

enum class SessionOutcome { FileWritten, Abandoned, ConnectionLost, TimedOut, IdleTimedOut, FileError };

struct SessionRecord {
    std::time_t start = 0;
    std::time_t end = 0;
    int node = 0;
    std::string alias;  // from the drop file or typed; untrusted
    SessionOutcome outcome = SessionOutcome::Abandoned;
    std::string fileName;  // with FileWritten and FileError
    std::string reason;    // with FileError: why, e.g. "No space left on device"
    std::string note;      // anything else the sysop should know, in brackets before the duration
};

// "2026-12-12 23:40:05 node 3 alias "Nyx Ray" file written NyxRay.APP 4m12s" and a line end; a file
// error names its reason: "file error NyxRay.APP (No space left on device) 0m9s". Texts are cut and
// their control bytes (C1 too), DEL and quotes become '?', so one session is always one line that no
// terminal reads as a command.
std::string FormatLogLine(const SessionRecord& record);
// The line up to its outcome: "2026-12-12 23:40:05 node 3 alias "Nyx Ray" ".
std::string FormatLogStart(const SessionRecord& record);

// Reads back a line FormatLogLine wrote for a written file: node, alias and file name as the line has
// them. False for any other line.
bool ParseWrittenFileLine(std::string_view line, int& node, std::string& alias, std::string& fileName);

// Appends the line with one write to a file opened for appending; 0 or the system's error number.
int AppendLogLine(const std::string& path, const std::string& line);

}  // namespace door
