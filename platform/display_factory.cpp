// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <cstdlib>

#include "platform/display.h"
#include "platform/key_script.h"

namespace platform {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::unique_ptr<Display> MakeDisplayFromEnvironment(std::string& error) {
    std::string name = Env("VASK_DISPLAY");
    if (name.empty()) name = isatty(STDOUT_FILENO) ? "terminal" : "headless";

    if (name == "headless") {
        HeadlessOptions options;
        const std::string keysPath = Env("VASK_KEYS");
        if (!keysPath.empty()) {
            const KeyScript script = ReadKeyScriptFile(keysPath, &options.keys);
            if (!script.error.empty()) {
                error = script.error;
                return nullptr;
            }
        }
        options.snapshotDir = Env("VASK_SNAPSHOTS");
        options.framesDir = Env("VASK_FRAMES");
        return MakeHeadlessDisplay(std::move(options));
    }
    if (name == "terminal") return MakeTerminalDisplay(error);
    if (name == "window") return MakeWindowDisplay(error);
    error = "unknown display '" + name + "' in VASK_DISPLAY (headless, terminal or window)";
    return nullptr;
}

}  // namespace platform
