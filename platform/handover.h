// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the launcher hands to the program it starts: the 80x25 page it printed (character and
// attribute per cell, row-major), then the cursor's column and row (1-based, one byte each), in a
// file named by an environment variable, so that the program starts on the screen the user was
// looking at, its cursor where the launcher left it. Plain constants: the launcher has no C++ library.
namespace platform {

inline constexpr const char* StartPageVariable = "VASK_START_PAGE";
inline constexpr int StartPageColumns = 80;
inline constexpr int StartPageRows = 25;
inline constexpr int StartPageBytes = StartPageColumns * StartPageRows * 2;

// A door's child writes into the file this variable names (in the run directory) what the launcher
// needs to log the session's end should the child be killed outright: the session's start in seconds
// since the epoch; the local zone's offset from UTC in seconds plus a day (86400), then the zone as
// the log writes it ("86400+00:00"); the log's path, a line each; then the log line's fields up to the
// signal's number ("node 3 peer - pid 4711 alias "Nyx" signal "), so that the launcher, which has
// little room, only adds the end's time, the duration and the number.
inline constexpr const char* EndNoteVariable = "VASK_END_NOTE";
inline constexpr const char* EndNoteFileName = "END.NOT";

// The launcher names the extracted child in this variable; the child knows from it that it runs behind
// the launcher.
inline constexpr const char* ChildPathVariable = "VASK_CHILD";

}  // namespace platform
