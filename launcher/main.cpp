// SPDX-License-Identifier: GPL-2.0-or-later
// The Launcher: the program the user starts; its own file carries the ApplicationGenerator and the music.
#include <limits.h>
#include <unistd.h>

#include "launcher/door_args.h"
#include "launcher/run_sequence.h"

int main(int argc, char** argv) {
    char ownPath[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", ownPath, sizeof ownPath - 1);
    if (length > 0) ownPath[length] = 0;
    return launcher::RunLauncher(length > 0 ? ownPath : argv[0], launcher::SystemPlayer,
                                 launcher::PassDoorArguments(argc, argv));
}
