// SPDX-License-Identifier: GPL-2.0-or-later
// The Launcher: the program the user starts; its own file carries the ApplicationGenerator and the music.
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "launcher/door_args.h"
#include "launcher/run_sequence.h"
#include "vask_version.h"

int main(int argc, char** argv) {
    if (argc > 1 && launcher::SameText(argv[1], "--version")) {
        static const char text[] = "vaskapp " VASK_VERSION_TEXT "\n" VASK_LICENCE_TEXT;
        return write(STDOUT_FILENO, text, sizeof text - 1) == sizeof text - 1 ? 0 : 1;
    }
    char ownPath[PATH_MAX];
    // Through syscall(), as most calls the launcher makes only once: each library function it imports
    // costs room in front of the payload.
    const long length = syscall(SYS_readlinkat, AT_FDCWD, "/proc/self/exe", ownPath, sizeof ownPath - 1);
    if (length > 0) ownPath[length] = 0;
    return launcher::RunLauncher(length > 0 ? ownPath : argv[0], launcher::SystemPlayer,
                                 launcher::PassDoorArguments(argc, argv));
}
