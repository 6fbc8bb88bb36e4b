// SPDX-License-Identifier: GPL-2.0-or-later
// The ApplicationGenerator: the interactive program that the launcher runs.
#include <cstdio>
#include <string>

#include "appgen/shell/program.h"
#include "platform/display_factory.h"
#include "platform/machine.h"

int main() {
    std::string error;
    std::vector<uint16_t> scriptKeys;
    std::unique_ptr<platform::Display> display = platform::MakeDisplayFromEnvironment(scriptKeys, error);
    if (!display) {
        std::fprintf(stderr, "appgen: %s\n", error.c_str());
        return 2;
    }
    platform::StartMachine(*display, std::move(scriptKeys));
    platform::ExitProgram(appgen::RunApplicationGenerator());
}
