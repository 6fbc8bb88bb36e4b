// SPDX-License-Identifier: GPL-2.0-or-later
// Every signal that would end the Launcher (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...;
// not a crash) is noted during a run, and passed on to a running child, so that the Launcher still
// waits for the child and removes its run directory before it ends. SIGPIPE and SIGXFSZ are ignored:
// the write fails and is reported instead.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <time.h>

namespace launcher {

void CatchSignals();
void ReleaseSignals();
bool Interrupted();
// The signals noted.
sigset_t CaughtSet();
// The signals a child starts with at their default actions: the noted ones, SIGPIPE, SIGXFSZ, SIGCONT.
sigset_t ChildDefaults();

// Waits until fd has input (or its end), or until the timeout when one is given; false when a caught
// signal came before or during the wait, or the time ran out.
bool WaitForInput(int fd, timespec* timeout = nullptr);

// Blocks the caught signals while a child is being started, so that none falls between its start and
// its record; `childMask` receives the mask the child should start with.
void HoldSignals(sigset_t* childMask);
// Records the running child (0: none) and lets held signals through, to be passed on to it.
void ChildStarted(pid_t child);
void ChildEnded();

}  // namespace launcher
