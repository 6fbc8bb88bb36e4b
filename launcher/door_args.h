// SPDX-License-Identifier: GPL-2.0-or-later
// A door's command line passed through the launcher to the child, which reads and checks it.
#pragma once

namespace launcher {

bool SameText(const char* a, const char* b);

// True when argv[1] starts with "--" (a door, or --help): the arguments are put into the child's
// environment and the launcher shows no device menu and plays no music. Otherwise the variable is
// set empty.
bool PassDoorArguments(int argc, char** argv);

// True when the arguments passed on ask only for the child's help text, which then stands alone.
bool DoorArgumentsAskForHelp();

// Where a door's log line goes when the launcher cannot start the child, as the arguments give it:
// the --log file and the drop file with the line that holds the node (null where not given).
struct DoorLogTarget {
    const char* log;
    const char* dropFile;
    int nodeLine;
};
const DoorLogTarget& DoorArgumentsLog();

}  // namespace launcher
