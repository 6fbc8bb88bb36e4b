// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the start-up probe's reply parser: no crash, no byte invented, and a palette entry
// kept for the restore is plain text that cannot end or open a sequence when it is sent back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal/probe.h"
#include "platform/terminal/terminal_writer.h"

using namespace platform::terminal;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    TerminalAnswers answers;
    std::string leftover;
    const bool complete = ParseProbeAnswers(received, answers, leftover);
    Check(leftover.size() <= size);
    Check(!complete || answers.answered);
    WriterOptions options{ColourMode::Palette, Charset::Utf8, answers.synchronized};
    options.savedPalette = answers.paletteEntries;
    for (const std::string& colour : answers.paletteEntries) {
        Check(colour.size() <= 40);
        for (const char c : colour) Check(c > 0x20 && c < 0x7F && c != ';' && c != '\\');
    }
    // The restore holds exactly the sequences it writes itself: every ESC opens one of them.
    const std::string restore = RestoreSequence(options, true);
    for (size_t i = 0; i < restore.size(); ++i) {
        if (restore[i] != '\x1b') continue;
        Check(i + 1 < restore.size());
        const char next = restore[i + 1];
        Check(next == '[' || next == ']' || next == '\\');
    }
    return 0;
}
