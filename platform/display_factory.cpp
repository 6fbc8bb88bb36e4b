// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <iterator>

#include "platform/display_support.h"
#include "platform/display_table.h"
#include "platform/headless/headless_display.h"
#include "platform/key_script.h"
#include "platform/render/png_snapshot.h"

namespace platform {

namespace {

std::unique_ptr<Display> MakeHeadless(std::string&) {
    return MakeHeadlessDisplay({EnvText("VASK_SNAPSHOTS"), EnvText("VASK_FRAMES"), WritePngSnapshot});
}

// "headless, terminal, window or recording": the choices for a message.
std::string DisplayNames() {
    std::string names = "headless";
    const size_t count = std::size(RegisteredDisplays);
    for (size_t i = 0; i < count; ++i) {
        names += i + 1 == count ? " or " : ", ";
        names += RegisteredDisplays[i].name;
    }
    return names;
}

bool HaveControllingTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

std::unique_ptr<Display> MakeDisplayFromEnvironment(std::vector<uint16_t>& scriptKeys, std::string& error) {
    const std::string keysPath = EnvText("VASK_KEYS");
    if (!keysPath.empty()) {
        KeyScript script = ReadKeyScriptFile(keysPath);
        if (!script.error.empty()) {
            error = script.error;
            return nullptr;
        }
        scriptKeys = std::move(script.keys);
    }

    std::string name = EnvText("VASK_DISPLAY");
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

    if (name == "headless") return MakeHeadless(error);
    for (const RegisteredDisplay& display : RegisteredDisplays) {
        if (name != display.name) continue;
        std::unique_ptr<Display> made = display.make(error);
        // A package reaches systems without SDL2: it runs in the terminal there, and says so.
        if (!made && error == std::string(WindowOpenFailure) + WindowNeedsSdl && name != "terminal" &&
            HaveControllingTerminal()) {
            std::fprintf(stderr, "\nThe window is not open: %s. Running in the terminal.\n", WindowNeedsSdl);
            for (const RegisteredDisplay& terminal : RegisteredDisplays)
                if (std::string_view(terminal.name) == "terminal") return terminal.make(error);
        }
        return made;
    }
    error = "unknown display '" + name + "' in VASK_DISPLAY (" + DisplayNames() + ")";
    return nullptr;
}

}  // namespace platform
