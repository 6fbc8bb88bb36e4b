// SPDX-License-Identifier: GPL-2.0-or-later
// The ApplicationGenerator: the interactive program that the launcher runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "appgen/shell/program.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace {

// A closed standard descriptor would be taken by the first file opened (the application file would
// receive what is meant for standard error); a failed write to a pipe or past a file-size limit is
// reported instead of ending the program unseen.
void PrepareProcess() {
    int fd;
    while ((fd = open("/dev/null", O_RDWR)) >= 0 && fd <= STDERR_FILENO) {
    }
    if (fd > STDERR_FILENO) close(fd);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    // Noted, and acted on by the display at its next wait; the terminal display has its own.
    platform::CatchEndingSignals();
}

}  // namespace

int main() {
    PrepareProcess();
    std::string error;
    std::unique_ptr<platform::Display> display = platform::MakeDisplayFromEnvironment(error);
    if (!display) {
        std::fprintf(stderr, "appgen: %s\n", error.c_str());
        return 2;
    }
    platform::StartMachine(*display);
    platform::ExitProgram(appgen::RunApplicationGenerator());
}
