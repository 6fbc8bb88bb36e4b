// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/door_args.h"

#include <stdlib.h>

#include "door/launcher_arguments.h"

namespace launcher {

namespace {

// A command line longer than this reaches the child as one argument it refuses, never cut short.
constexpr char TooLong[] = "--(command line too long)";
char Joined[32 * 1024];
bool HelpAsked = false;
DoorLogTarget Target;

}  // namespace

// Whole-string comparison without pulling strcmp into the image, which must stay small.
bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Copied by hand: every library function the launcher imports costs it room in front of the payload.
// Without a door the variable is set empty: one left in the user's environment must not make a door.
bool PassDoorArguments(int argc, char** argv) {
    const bool isDoor = argc > 1 && argv[1][0] == '-' && argv[1][1] == '-';
    char* end = Joined;
    HelpAsked = false;
    Target = DoorLogTarget{};
    for (int i = 1; isDoor && i < argc; ++i) {
        if (SameText(argv[i], "--help")) HelpAsked = true;
        // The child checks the options; these are only where the launcher's own failure goes.
        if (i + 1 < argc) {
            if (SameText(argv[i], "--log")) Target.log = argv[i + 1];
            if (SameText(argv[i], "--doorsys")) Target.dropFile = argv[i + 1], Target.nodeLine = 4;
            if (SameText(argv[i], "--door32")) Target.dropFile = argv[i + 1], Target.nodeLine = 11;
        }
        for (const char* c = argv[i];; ++c) {
            if (end == Joined + sizeof Joined - sizeof TooLong) {
                end = Joined;
                for (const char* t = TooLong; *t; ++t) *end++ = *t;
                i = argc;
                break;
            }
            // Each argument ends in the separator; the last one's is overwritten by the end.
            *end++ = *c ? *c : door::LauncherArgumentSeparator;
            if (!*c) break;
        }
    }
    end[end > Joined && end[-1] == door::LauncherArgumentSeparator ? -1 : 0] = '\0';
    setenv(door::LauncherArgumentsVariable, Joined, 1);
    return isDoor;
}

bool DoorArgumentsAskForHelp() {
    return HelpAsked;
}

const DoorLogTarget& DoorArgumentsLog() {
    return Target;
}

}  // namespace launcher
