// SPDX-License-Identifier: GPL-2.0-or-later
// The sysop's session log: one line per session, appended whole so that nodes never interleave.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace door {

// Why a session ended; each has its text in the log (FormatLogLine).
enum class SessionOutcome {
    FileWritten,   // "file written NAME"
    FileError,     // "file error NAME (why)"
    Abandoned,     // "abandoned": the applicant quit (Esc, Ctrl-C)
    HungUp,        // "hang-up": the caller closed the connection or it broke
    HalfClosed,    // "half-close": the caller stopped sending but still took output
    Stalled,       // "stalled caller": output not read for too long
    Signalled,     // "signal N": the board or the system ended the door (SIGHUP, SIGTERM, SIGKILL)
    Hostile,       // "hostile": nothing but telnet protocol, or too many refusals
    TimedOut,      // "time limit": the board's minutes were used up
    IdleTimedOut,  // "idle limit": no key for the inactivity limit
    Busy,          // "all nodes busy": over the server's cap, turned away at once
    StartFailed,   // "start failed (why)": the door could not start (a drop file, the out folder)
};

struct SessionRecord {
    std::time_t start = 0;
    std::time_t end = 0;
    int node = 0;      // the board's, or the one the door's own server gave
    std::string peer;  // the caller's address; empty: not known (a board's pipes)
    long pid = 0;
    std::string alias;  // the handle, or the board's alias until one is typed; untrusted
    SessionOutcome outcome = SessionOutcome::Abandoned;
    int signal = 0;        // with Signalled
    std::string fileName;  // with FileWritten and FileError
    std::string reason;    // with FileError and StartFailed: why, e.g. "No space left on device"
    std::string note;      // anything else the sysop should know, in brackets at the end
};

// "2026-12-12T23:44:17+01:00 4m12s node 3 peer 203.0.113.9 pid 4711 alias "Nyx Ray" file written
// NyxRay.APP" and a line end: when it ended (local time and its zone), how long it took, the node, the
// caller's address ('-' unknown), the process, the alias ('-' none yet) and why it ended. Texts are cut
// and every byte outside printable ASCII becomes '?' (so do quotes), so one session is always one
// line that no terminal reads as a command.
std::string FormatLogLine(const SessionRecord& record);
// The line from the node on, up to the reason: "node 3 peer - pid 4711 alias "Nyx Ray" ".
std::string FormatLogFields(const SessionRecord& record);
// "2026-12-12T23:44:17+01:00": local time with its offset from UTC.
std::string FormatLogTime(std::time_t when);

// Reads back a line FormatLogLine wrote for a written file: node, alias (empty for '-') and file name
// as the line has them. False for any other line.
bool ParseWrittenFileLine(std::string_view line, int& node, std::string& alias, std::string& fileName);

// Appends the line with one write to a file opened for appending: a line another session left short
// (a full disk) is ended first, and a line this write leaves short is cut back, so that every line
// starts on its own. 0 or the system's error number.
int AppendLogLine(const std::string& path, const std::string& line);

}  // namespace door
