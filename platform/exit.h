// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the program ends: the run's end as one value that goes up to main, the one way out of a deep
// wait, and the signals that end the program.
#include <signal.h>

#include <string>

namespace platform {

// How a display's session ended: the program's own end, Ctrl-C, the far end gone (a hang-up), a door's
// link telling the other ends of a connection apart (a half-close, a caller who reads nothing, a
// hostile one), a signal, a door's time or inactivity limit.
enum class DisplayEnd {
    Finished,
    Interrupted,
    ConnectionLost,
    HalfClosed,
    Stalled,
    Hostile,
    Signalled,
    TimeUp,
    IdleUp
};

// The end of a run. Made where the run ends (the program's last screen, a failure, a display that
// lost its host) and handed up to main, which gives it to the display's Finish and exits with status.
struct Ending {
    int status = 0;
    DisplayEnd how = DisplayEnd::Finished;  // Finished: the program ended; otherwise the display ended it
    std::string reason{};    // why the display ended it, for the user (a limit, the input gone); empty: none
    std::string report{};    // a failure of the program the user must see (one line); empty: none
    std::string fileName{};  // the application file written, or the one a failure concerns; empty: none
};

// What EndProgram throws; the program's run catches it once and returns its ending.
struct ProgramEnding {
    Ending ending;
};

// Ends the run from wherever it stands (a wait, a failed write): nothing after the call runs. The
// display is finished by main, after the unwinding.
[[noreturn]] void EndProgram(Ending ending);

// Signals whose default action ends the process, crashes aside (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals, ...): every display ends the program on them as on SIGTERM.
// SIGPIPE and SIGXFSZ are not among them: the program ignores them and reports the failed write.
void ForEachEndingSignal(void (*action)(int signal));
// For the displays without a terminal: the handlers only note the signal; the display ends the
// program with 128 + TakeEndingSignal() at its next wait (0: none came).
void CatchEndingSignals();
int TakeEndingSignal();

}  // namespace platform
