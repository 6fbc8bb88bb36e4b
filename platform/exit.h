// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tests run program code that ends the program; they install a handler that throws instead.
namespace platform {

struct ProgramExit {
    int status;
};

using ExitHandler = void (*)(int status);
void SetExitHandler(ExitHandler handler);
void RunExitHandler(int status);  // returns when no handler is set
[[noreturn]] void ThrowProgramExit(int status);

}  // namespace platform
