// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/signals.h"

#include <errno.h>
#include <poll.h>

namespace launcher {

namespace {

// SIGQUIT too: Ctrl-\ in the terminal reaches the launcher as well as the child.
constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CaughtCount = sizeof CaughtSignals / sizeof CaughtSignals[0];

volatile sig_atomic_t Caught = 0;
volatile pid_t RunningChild = 0;
struct sigaction Saved[CaughtCount];

void NoteSignal(int signal) {
    Caught = signal;
    if (RunningChild > 0) kill(RunningChild, signal);
}

}  // namespace

sigset_t CaughtSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CaughtSignals) sigaddset(&set, signal);
    return set;
}

void CatchSignals() {
    Caught = 0;
    RunningChild = 0;
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for a key ends when a signal comes.
    for (int i = 0; i < CaughtCount; ++i) sigaction(CaughtSignals[i], &action, &Saved[i]);
}

void ReleaseSignals() {
    RunningChild = 0;
    for (int i = 0; i < CaughtCount; ++i) sigaction(CaughtSignals[i], &Saved[i], nullptr);
}

bool Interrupted() {
    return Caught != 0;
}

bool WaitForInput(int fd) {
    // The signals are held from the check until ppoll lets them in, so none can slip in between and
    // leave the wait blocked.
    const sigset_t set = CaughtSet();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &set, &previous);
    pollfd input = {fd, POLLIN, 0};
    int ready = 0;
    while (!Caught && (ready = ppoll(&input, 1, nullptr, &previous)) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return !Caught && ready > 0;
}

void HoldSignals(sigset_t* childMask) {
    const sigset_t set = CaughtSet();
    sigprocmask(SIG_BLOCK, &set, childMask);
    for (int signal : CaughtSignals) sigdelset(childMask, signal);
}

void ChildStarted(pid_t child) {
    RunningChild = child;
    const sigset_t set = CaughtSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ChildEnded() {
    RunningChild = 0;
}

}  // namespace launcher
