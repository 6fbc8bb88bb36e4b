// SPDX-License-Identifier: GPL-2.0-or-later
// The program on the headless display typed by a key script, leaving at every key wait what a door's
// client should show then: the page's cells, the 16 attribute colours, the cursor and the font.
//   door_page_dump KEYS DIR [DOOR OPTIONS]   (run in the folder that gets the application file)
// Door options (a drop file, --out) are taken as the door takes them: the names typed in advance.
// DIR/NNNN.page: 4000 bytes of cells, 16 x RGB, cursor column and row (0-based), cursor shown (0/1),
// the font (256 x 16 bytes), then 256 bytes saying which codes the program replaced in it (0/1).
// DIR/NNNN.txt is the headless display's text snapshot.
#include <cstdio>
#include <fstream>
#include <string>

#include "appgen/shell/door_start.h"
#include "appgen/shell/program.h"
#include "door/options.h"
#include "platform/headless/headless_display.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace {

bool WritePage(const platform::Pc& pc, const std::string& pngPath) {
    const std::string path = pngPath.substr(0, pngPath.size() - 4) + ".page";
    std::ofstream out(path, std::ios::binary);
    const platform::TextPage& page = platform::VisiblePage(pc);
    out.write(reinterpret_cast<const char*>(page.data()), page.size());
    for (uint8_t colour = 0; colour < 16; ++colour) {
        const int entry = platform::AttributeToDacIndex(colour) * 3;
        for (int part = 0; part < 3; ++part)
            out.put(static_cast<char>(platform::DacTo8Bit(pc.dac[entry + part])));
    }
    const platform::CursorLines lines = platform::CursorScanLines(pc.cursor.startLine, pc.cursor.endLine);
    out.put(static_cast<char>(pc.cursor.column));
    out.put(static_cast<char>(pc.cursor.row));
    out.put(static_cast<char>(lines.visible ? 1 : 0));
    for (const platform::GlyphBitmap& glyph : pc.font)
        out.write(reinterpret_cast<const char*>(glyph.data()), 16);
    for (size_t code = 0; code < 256; ++code) out.put(static_cast<char>(pc.loadedGlyphs[code] ? 1 : 0));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: door_page_dump KEYS DIR [DOOR OPTIONS]\n", stderr);
        return 2;
    }
    std::string error;
    if (argc > 3) {
        door::DoorOptions options;
        if (const int status =
                door::HandleCommandLine({argv + 3, argv + argc}, "door_page_dump", false, options);
            status >= 0)
            return status;
        appgen::DoorStart session;
        if (!appgen::StartDoor(options, session, error)) {
            std::fprintf(stderr, "door_page_dump: %s\n", error.c_str());
            return 2;
        }
    }
    platform::KeyScript script = platform::ReadKeyScriptFile(argv[1]);
    if (!script.error.empty()) {
        std::fprintf(stderr, "door_page_dump: %s\n", script.error.c_str());
        return 2;
    }
    std::unique_ptr<platform::Display> display = platform::MakeHeadlessDisplay({argv[2], "", WritePage});
    platform::StartMachine(*display, std::move(script.keys));
    const appgen::ProgramOutcome outcome = appgen::RunApplicationGenerator();
    display->Finish(platform::ThePc(), outcome);
    if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
    return outcome.status;
}
