// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/exit.h"

namespace platform {

namespace {
ExitHandler Handler = nullptr;
}

void SetExitHandler(ExitHandler handler) {
    Handler = handler;
}

void RunExitHandler(int status) {
    if (Handler) Handler(status);
}

void ThrowProgramExit(int status) {
    throw ProgramExit{status};
}

}  // namespace platform
