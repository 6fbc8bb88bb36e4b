// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Signals while the terminal display owns the terminal. Handlers only note what arrived and wake the
// display through a pipe; the display acts on it at its next wait. A crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) restores the terminal right in the handler, using only write and
// tcsetattr on bytes prepared beforehand, then lets the signal take its course.
#include <termios.h>

#include <string_view>

namespace platform::terminal {

enum class SignalEvent { None, Terminate, Suspend, Continue, Resize };

// Prepares the crash restore and installs the handlers.
void InstallSignalHandlers(int ttyFd, const termios& saved, std::string_view restoreBytes);
void RemoveSignalHandlers();
// While true, a crash or exit() restores the terminal.
void SetRestoreArmed(bool armed);
// Restores the terminal now if armed (async-signal-safe), then disarms.
void RestoreTerminalNow();
// Readable when a signal has arrived.
int SignalWakeFd();
// Takes the next noted signal; for Terminate, signalNumber tells which.
SignalEvent TakeSignal(int& signalNumber);
// Stops the process as SIGTSTP would by default; returns when it is continued.
void StopSelf();

}  // namespace platform::terminal
