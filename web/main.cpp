// SPDX-License-Identifier: GPL-2.0-or-later
// The program in a web page: the launcher's device menu on the emulated screen, the music handed to
// the page's player, then the ApplicationGenerator on the screen the menu left, as the child starts.
#include <emscripten.h>

#include <algorithm>

#include "appgen/interview/kit.h"
#include "appgen/shell/program.h"
#include "launcher/device_menu.h"
#include "launcher/device_sound.h"
#include "launcher/music_player.h"
#include "launcher/run_sequence.h"
#include "platform/browser/browser_display.h"
#include "platform/machine.h"
#include "vask_version.h"

// The page's player: the module it loaded, rendered in the device's character (web/music.worklet.js).
EM_JS(void, HostStartMusic,
      (int deviceCode, int sourceRateHz, int levels, double lowpassHz, double highpassHz), {
          Module.vaskHost.startMusic(deviceCode, {sourceRateHz, levels, lowpassHz, highpassHz});
      });

// The group's kit, when the page has one beside it (kit.bin): its size, then its bytes into the room.
EM_JS(int, HostKitSize, (), { return Module.vaskKit ? Module.vaskKit.length : 0; });
EM_JS(void, HostCopyKit, (uint8_t * room), { HEAPU8.set(Module.vaskKit, room); });
EM_JS(void, HostRefuse, (const char* why), {
    Module.vaskHost.refuse("The group's kit of this page is damaged (" + UTF8ToString(why) +
                           "): build the page again with vaskkit.");
});

// The version line for the page's "about".
extern "C" EMSCRIPTEN_KEEPALIVE const char* vask_version() {
    return "vaskapp " VASK_VERSION_TEXT;
}

namespace {

void ShowPage(platform::Pc& pc, const launcher::ScreenPage& page) {
    std::copy(std::begin(page.cells), std::end(page.cells), pc.colourText.begin());
    pc.cursor.column = static_cast<uint8_t>(page.column - 1);
    pc.cursor.row = static_cast<uint8_t>(page.row - 1);
}

}  // namespace

int main() {
    if (const int size = HostKitSize(); size > 0) {
        const char* why = "it is too large";
        if (static_cast<uint32_t>(size) > formats::KitMaxBytes || (HostCopyKit(appgen::KitRoom()), false) ||
            !appgen::LoadKit(appgen::KitRoom(), static_cast<size_t>(size), why)) {
            HostRefuse(why);
            return 1;
        }
    }
    static std::unique_ptr<platform::Display> display = platform::MakeBrowserDisplay();
    platform::StartMachine(*display);
    platform::Pc& pc = platform::ThePc();

    static launcher::ScreenPage page = {};
    launcher::PrintDeviceMenu(appgen::Kit.deviceMask, page);
    ShowPage(pc, page);
    // DOS function 07h: an extended key counts by its first byte, 0.
    const int16_t device = launcher::DeviceCodeForKey(platform::DosReadKey());
    platform::DosFlushPending();
    launcher::Print(page, launcher::PleaseWaitText);
    ShowPage(pc, page);
    if (device != launcher::NoMusic) {
        const launcher::DeviceCharacter c = launcher::CharacterOf(device, launcher::LoopMixRateHz);
        HostStartMusic(device, c.sourceRateHz, c.levels, c.lowpassHz, c.highpassHz);
    }

    // A fresh machine showing the launcher's page, as the child finds it.
    platform::ResetPc(pc);
    std::copy(std::begin(page.cells), std::end(page.cells), pc.colourText.begin());
    // The run's end, with the file written, to the display, which hands the file to the page.
    display->Finish(pc, appgen::RunApplicationGenerator());
}
