// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/tty_session.h"

#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_writer.h"

namespace platform::terminal {

TtySession::~TtySession() {
    RemoveSignalHandlers();
}

void TtySession::Enter(const TerminalWriter& writer, bool onAlternateScreen) {
    tty_.EnterRaw();
    InstallSignalHandlers(tty_.fd(), tty_.saved(), RestoreSequence(writer.options(), true));
    SetRestoreArmed(true);
    if (!onAlternateScreen) tty_.Write(TakeOverSequence());
}

void TtySession::Leave(TerminalWriter& writer, const Pc* reprint) {
    std::string out = RestoreSequence(writer.options());
    if (reprint) writer.RenderFinalPage(*reprint, out);
    tty_.Write(out);
    tty_.LeaveRaw();
    SetRestoreArmed(false);
}

SessionEvent TtySession::Next() {
    for (;;) {
        int number = 0;
        switch (TakeSignal(number)) {
            case SignalEvent::None:
                return {};
            case SignalEvent::Terminate:
                return {SessionEvent::Kind::End, SignalEndStatus(number)};
            case SignalEvent::Suspend:
                return {SessionEvent::Kind::Suspend};
            case SignalEvent::Continue:
                // Continued after a stop we did not make: the shell may have changed the settings.
                tty_.EnterRaw();
                return {SessionEvent::Kind::Resized};
            case SignalEvent::Resize:
                return {SessionEvent::Kind::Resized};
        }
    }
}

void TtySession::Stop() {
    StopSelf();
}

void TtySession::AddWaits(int64_t, pollfd& fd, int64_t&) {
    fd = {SignalWakeFd(), POLLIN, 0};
}

bool TtySession::Close(SessionEnd, const char*) {
    RemoveSignalHandlers();
    return false;
}

}  // namespace platform::terminal
