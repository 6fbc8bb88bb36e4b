// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/exit.h"

#include <cstdio>

namespace platform {

namespace {

volatile sig_atomic_t EndingSignal = 0;

void NoteEndingSignal(int signal) {
    if (EndingSignal == 0) EndingSignal = signal;
}

void CatchOne(int signal) {
    struct sigaction action {};
    action.sa_handler = NoteEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void ForEachEndingSignal(void (*action)(int signal)) {
    constexpr int Named[] = {SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGXCPU};
    for (int signal : Named) action(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

void CatchEndingSignals() {
    ForEachEndingSignal(CatchOne);
}

int TakeEndingSignal() {
    return EndingSignal;
}

}  // namespace platform
