// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/signals.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "launcher/console.h"

namespace launcher {

namespace {

// Left alone: stopping and continuing, the signals that are ignored by default, a crash of the
// Launcher itself, and the two the C library keeps for its threads. SIGPIPE and SIGXFSZ are ignored,
// SIGCONT puts the keyboard back into raw mode.
constexpr uint64_t Bit(int signal) {
    return uint64_t{1} << (signal - 1);
}
constexpr uint64_t Uncaught = Bit(SIGKILL) | Bit(SIGSTOP) | Bit(SIGTSTP) | Bit(SIGTTIN) | Bit(SIGTTOU) |
                              Bit(SIGCONT) | Bit(SIGCHLD) | Bit(SIGWINCH) | Bit(SIGURG) | Bit(SIGSEGV) |
                              Bit(SIGBUS) | Bit(SIGFPE) | Bit(SIGILL) | Bit(SIGABRT) | Bit(SIGTRAP) |
                              Bit(SIGSYS) | Bit(SIGPIPE) | Bit(SIGXFSZ) | Bit(32) | Bit(33);
constexpr uint64_t Changed = ~Uncaught | Bit(SIGPIPE) | Bit(SIGXFSZ) | Bit(SIGCONT);
constexpr int LastSignal = 64;

bool Caught(int signal) {
    return !(Uncaught & Bit(signal));
}

// The C library's set keeps signal n in bit n-1 of its first word, as the kernel does; filled by hand,
// since sigemptyset and sigaddset would each cost an import.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && sizeof(sigset_t) >= sizeof(uint64_t));
__attribute__((noinline)) sigset_t SetOf(uint64_t signals) {
    sigset_t set = {};
    memcpy(&set, &signals, sizeof signals);
    return set;
}

// The kernel's call on the first word of the set, as sigprocmask makes it (one import less).
void Mask(int how, const sigset_t* set, sigset_t* previous) {
#ifdef __EMSCRIPTEN__
    sigprocmask(how, set, previous);
#else
    syscall(SYS_rt_sigprocmask, how, set, previous, sizeof(uint64_t));
#endif
}

// The page's build has no kernel to call, only the C library's own.
#ifdef __EMSCRIPTEN__
int WaitOrSignal(pollfd* input, timespec* timeout, const sigset_t* mask) {
    return ppoll(input, 1, timeout, mask);
}
void Pass(pid_t child, int signal) {
    kill(child, signal);
}
#else
int WaitOrSignal(pollfd* input, timespec* timeout, const sigset_t* mask) {
    return static_cast<int>(syscall(SYS_ppoll, input, 1, timeout, mask, sizeof(uint64_t)));
}
void Pass(pid_t child, int signal) {
    syscall(SYS_kill, child, signal);
}
#endif

volatile sig_atomic_t Noted = 0;
volatile pid_t RunningChild = 0;
struct sigaction Saved[NSIG];

void NoteSignal(int signal) {
    Noted = signal;
    if (RunningChild > 0) Pass(RunningChild, signal);
}

void Continued(int) {
    ResumeKeyboard();
}

}  // namespace

sigset_t CaughtSet() {
    return SetOf(~Uncaught);
}

sigset_t ChildDefaults() {
    return SetOf(Changed);
}

void CatchSignals() {
    Noted = 0;
    RunningChild = 0;
    struct sigaction action = {};  // an empty mask, no flags
    for (int signal = 1; signal <= LastSignal; ++signal) {
        if (!(Changed & Bit(signal))) continue;
        // No SA_RESTART: a wait for a key ends when a signal comes.
        action.sa_handler = Caught(signal) ? NoteSignal : signal == SIGCONT ? Continued : SIG_IGN;
        sigaction(signal, &action, &Saved[signal]);
    }
}

void ReleaseSignals() {
    RunningChild = 0;
    for (int signal = 1; signal <= LastSignal; ++signal)
        if (Changed & Bit(signal)) sigaction(signal, &Saved[signal], nullptr);
}

bool Interrupted() {
    return Noted != 0;
}

bool WaitForInput(int fd, timespec* timeout) {
    // The signals are held from the check until ppoll lets them in, so none can slip in between and
    // leave the wait blocked. The kernel's call (one import less) counts the timeout down.
    const sigset_t set = CaughtSet();
    sigset_t previous;
    Mask(SIG_BLOCK, &set, &previous);
    pollfd input = {fd, POLLIN, 0};
    int ready = 0;
    while (!Noted && (ready = WaitOrSignal(&input, timeout, &previous)) < 0 && errno == EINTR) {
    }
    Mask(SIG_SETMASK, &previous, nullptr);
    return !Noted && ready > 0;
}

void HoldSignals(sigset_t* childMask) {
    const sigset_t set = CaughtSet();
    Mask(SIG_BLOCK, &set, childMask);
    uint64_t held;
    memcpy(&held, childMask, sizeof held);
    held &= Uncaught;
    memcpy(childMask, &held, sizeof held);
}

void ChildStarted(pid_t child) {
    RunningChild = child;
    const sigset_t set = CaughtSet();
    Mask(SIG_UNBLOCK, &set, nullptr);
}

void ChildEnded() {
    RunningChild = 0;
}

}  // namespace launcher
