// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <signal.h>
// Tests run program code that ends the program; they install a handler that throws instead.
namespace platform {

struct ProgramExit {
    int status;
};

using ExitHandler = void (*)(int status);
void SetExitHandler(ExitHandler handler);
void RunExitHandler(int status);  // returns when no handler is set
[[noreturn]] void ThrowProgramExit(int status);

// Signals whose default action ends the process, crashes aside (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals, ...): every display ends the program on them as on SIGTERM.
// SIGPIPE and SIGXFSZ are not among them: the program ignores them and reports the failed write.
void ForEachEndingSignal(void (*action)(int signal));
// For the displays without a terminal: the handlers only note the signal; the display ends the
// program with 128 + TakeEndingSignal() at its next wait (0: none came).
void CatchEndingSignals();
int TakeEndingSignal();

}  // namespace platform
