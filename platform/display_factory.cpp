// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/headless/headless_display.h"
#include "platform/key_script.h"
#include "platform/render/png_snapshot.h"

namespace platform {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool HaveControllingTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

std::unique_ptr<Display> MakeDisplayFromEnvironment(std::vector<uint16_t>& scriptKeys, std::string& error) {
    const std::string keysPath = Env("VASK_KEYS");
    if (!keysPath.empty()) {
        KeyScript script = ReadKeyScriptFile(keysPath);
        if (!script.error.empty()) {
            error = script.error;
            return nullptr;
        }
        scriptKeys = std::move(script.keys);
    }

    std::string name = Env("VASK_DISPLAY");
    if (name.empty()) {
        if (HaveControllingTerminal()) {
            name = "terminal";
        } else if (!keysPath.empty()) {
            name = "headless";
        } else {
            error =
                "there is no terminal to run in; choose a display: VASK_DISPLAY=headless with "
                "VASK_KEYS=<key script>, or VASK_DISPLAY=window";
            return nullptr;
        }
    }

    if (name == "headless") {
        return MakeHeadlessDisplay({Env("VASK_SNAPSHOTS"), Env("VASK_FRAMES"), WritePngSnapshot});
    }
    if (name == "terminal") return MakeTerminalDisplay(error);
    if (name == "window") return MakeWindowDisplay(error);
    error = "unknown display '" + name + "' in VASK_DISPLAY (headless, terminal or window)";
    return nullptr;
}

}  // namespace platform
