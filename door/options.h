// SPDX-License-Identifier: GPL-2.0-or-later
// The door's command line: where the connection and the drop file come from, and where things go.
#pragma once
#include <string>
#include <vector>

#include "door/node_slots.h"

namespace door {

enum class DropFileKind { None, Door32, DoorSys };
enum class Charset { Cp437, Utf8 };

struct DoorOptions {
    bool door = false;  // any door option given: no device menu, no music, the connection below
    bool help = false;
    DropFileKind dropFileKind = DropFileKind::None;
    std::string dropFile;
    bool stdio = false;  // the standard streams are the connection, whatever a drop file says
    bool telnet = false;
    std::string outDir;  // empty: the working directory
    std::string logFile;
    int idleSeconds = 5 * 60;
    Charset charset = Charset::Cp437;
    NodeCaps nodes;              // as a telnet server of its own (--telnet without a drop file)
    bool charsetChosen = false;  // --charset given: no asking the caller's terminal
    bool boardWait = true;       // under a board, the last page waits for a key (or a while) before the end
};

struct ParsedOptions {
    DoorOptions options;
    std::string error;  // empty when the command line was good
};

// Reads argv[1..argc-1]; no argument gives the default options with `door` false.
ParsedOptions ParseDoorOptions(const std::vector<std::string>& arguments);

// The --help text, program named `program`.
std::string DoorUsage(const char* program);

// The program's arguments: argv[1..], or, when there are none, those the launcher passed on in its
// variable (`passed`, null when unset; `fromLauncher` then true: the caller removes the variable).
std::vector<std::string> ProgramArguments(int argc, char** argv, const char* passed, bool& fromLauncher);

// Handles a command line in a main: prints the help (status 0) or the error (status 2) and returns
// that status; -1 when the program goes on with `options`. Behind the launcher's "Please wait. . ."
// an error starts on a line of its own.
int HandleCommandLine(const std::vector<std::string>& arguments, const char* program, bool fromLauncher,
                      DoorOptions& options);

inline constexpr int BadOptionStatus = 2;
inline constexpr int BoardWaitSeconds = 10;
inline constexpr int LongestIdleMinutes = 24 * 60;

}  // namespace door
