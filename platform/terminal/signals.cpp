// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/exit.h"

namespace platform::terminal {

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int OtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

char RestoreBytes[1024];  // room for every palette entry put back
size_t RestoreLength = 0;
int RestoreFd = -1;
termios RestoreSettings{};
volatile sig_atomic_t Armed = 0;

volatile sig_atomic_t PendingTerminate = 0;
volatile sig_atomic_t PendingSuspend = 0;
volatile sig_atomic_t PendingContinue = 0;
volatile sig_atomic_t PendingResize = 0;
int WakePipe[2] = {-1, -1};
bool Installed = false;
bool AtExitRegistered = false;

struct sigaction PreviousActions[NSIG];

void Wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(WakePipe[1], &byte, 1);
    errno = saved;
}

void OnNotedSignal(int sig) {
    switch (sig) {
        case SIGTSTP:
            PendingSuspend = 1;
            break;
        case SIGCONT:
            PendingContinue = 1;
            break;
        case SIGWINCH:
            PendingResize = 1;
            break;
        default:
            if (PendingTerminate == 0) PendingTerminate = sig;
            break;
    }
    Wake();
}

void OnCrash(int sig) {
    RestoreTerminalNow();
    sigaction(sig, &PreviousActions[sig], nullptr);
    raise(sig);  // delivered with the previous action once this handler returns
}

void Install(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, &PreviousActions[sig]);
}

void RestoreAtExit() {
    RestoreTerminalNow();
}

}  // namespace

void InstallSignalHandlers(int ttyFd, const termios& saved, std::string_view restoreBytes) {
    RestoreLength = restoreBytes.size() < sizeof RestoreBytes ? restoreBytes.size() : sizeof RestoreBytes;
    std::memcpy(RestoreBytes, restoreBytes.data(), RestoreLength);
    RestoreFd = ttyFd;
    RestoreSettings = saved;
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
    if (!AtExitRegistered) {
        std::atexit(RestoreAtExit);
        AtExitRegistered = true;
    }
    if (Installed) return;
    ForEachEndingSignal([](int sig) { Install(sig, OnNotedSignal); });
    for (int sig : OtherSignals) Install(sig, OnNotedSignal);
    for (int sig : CrashSignals) Install(sig, OnCrash);
    Installed = true;
}

void RemoveSignalHandlers() {
    if (!Installed) return;
    ForEachEndingSignal([](int sig) { sigaction(sig, &PreviousActions[sig], nullptr); });
    for (int sig : OtherSignals) sigaction(sig, &PreviousActions[sig], nullptr);
    for (int sig : CrashSignals) sigaction(sig, &PreviousActions[sig], nullptr);
    Installed = false;
}

void SetRestoreArmed(bool armed) {
    Armed = armed ? 1 : 0;
}

void RestoreTerminalNow() {
    if (!Armed) return;
    Armed = 0;
    size_t done = 0;
    while (done < RestoreLength) {
        const ssize_t n = write(RestoreFd, RestoreBytes + done, RestoreLength - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    tcsetattr(RestoreFd, TCSANOW, &RestoreSettings);
}

int SignalWakeFd() {
    return WakePipe[0];
}

SignalEvent TakeSignal(int& signalNumber) {
    char drain[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
    }
    if (PendingTerminate != 0) {
        signalNumber = PendingTerminate;
        return SignalEvent::Terminate;
    }
    if (PendingSuspend != 0) {
        PendingSuspend = 0;
        return SignalEvent::Suspend;
    }
    if (PendingContinue != 0) {
        PendingContinue = 0;
        return SignalEvent::Continue;
    }
    if (PendingResize != 0) {
        PendingResize = 0;
        return SignalEvent::Resize;
    }
    return SignalEvent::None;
}

void StopSelf() {
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // The whole job stops, as with Ctrl-Z in cooked mode, so that a shell or script around us stops too.
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    PendingContinue = 0;  // the resume is handled by the caller
}

}  // namespace platform::terminal
