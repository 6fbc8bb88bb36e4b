// SPDX-License-Identifier: GPL-2.0-or-later
// The Launcher's console: standard output, one key without echo, and a model of the 80x25 DOS text
// page that the output produces, which the ApplicationGenerator starts from.
#pragma once
#include <stdint.h>
#include <termios.h>

#include "platform/handover.h"

namespace launcher {

// The page is the one handed to the program.
inline constexpr int ScreenColumns = platform::StartPageColumns;
inline constexpr int ScreenRows = platform::StartPageRows;
inline constexpr int ScreenPageBytes = platform::StartPageBytes;
inline constexpr uint8_t ConsoleAttribute = 0x07;

// Handed to the child as it lies in memory: the cells, then the cursor.
struct ScreenPage {
    uint8_t cells[ScreenPageBytes];  // character, attribute; row-major from the top-left
    uint8_t column;                  // cursor, 1-based
    uint8_t row;
};

// Blanks the page (light grey on black), homes the cursor; clears the terminal when there is one.
void ClearScreen(ScreenPage& page);

// Writes `text` to standard output at once and onto the page as DOS would: "\n" is CR LF, a full row
// wraps, the last row scrolls.
void Print(ScreenPage& page, const char* text);
// The last report printed: the text since the last one that began with "\n", without line breaks.
const char* LastReport();
// A door's standard output may be a caller's connection with no terminal to turn "\n" into CR LF:
// Print then writes CR LF itself.
void ForDoor();

// The keyboard as the DOS direct console input reads it: raw, without echo, no Enter needed. Started
// before the menu is drawn, so that a key typed meanwhile does not echo either; raw again when the
// Launcher is continued after a stop.
void StartKeyboard();
// The byte of one key pressed, or the next byte of standard input when it is no terminal. 0 at the
// end of the input; -1 when a signal came before or during the wait.
int ReadKey();
// After the key: the terminal's own line settings, but still without echo until the child has taken
// the terminal, so that keys typed meanwhile do not land on the screen.
void QuietKeyboard();
// The line settings found at the start; with `screen`, also the main screen, the palette and a
// visible cursor, for a child that could not give the terminal back itself.
void RestoreKeyboard(bool screen);
// Called from the SIGCONT handler.
void ResumeKeyboard();

bool WriteScreenPage(const ScreenPage& page, const char* path);

}  // namespace launcher
