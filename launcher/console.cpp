// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/console.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "launcher/signals.h"

namespace launcher {

namespace {

constexpr int Escape = 27;

termios Found;  // the line settings found at the start
termios Raw;
bool Terminal = false;
bool LineEndsInCr = false;
volatile sig_atomic_t RawWanted = 0;

void ScrollUp(ScreenPage& page) {
    constexpr int rowBytes = ScreenColumns * 2;
    for (int i = 0; i < ScreenPageBytes - rowBytes; ++i) page.cells[i] = page.cells[i + rowBytes];
    for (int i = ScreenPageBytes - rowBytes; i < ScreenPageBytes; i += 2) {
        page.cells[i] = ' ';
        page.cells[i + 1] = ConsoleAttribute;
    }
}

void NewLine(ScreenPage& page) {
    page.column = 1;
    if (page.row == ScreenRows)
        ScrollUp(page);
    else
        ++page.row;
}

void PutChar(ScreenPage& page, char c) {
    if (c == '\n') {
        NewLine(page);
        return;
    }
    const int offset = ((page.row - 1) * ScreenColumns + page.column - 1) * 2;
    page.cells[offset] = static_cast<uint8_t>(c);
    page.cells[offset + 1] = ConsoleAttribute;
    if (++page.column > ScreenColumns) NewLine(page);
}

int ReadByte(int fd) {
    if (!WaitForInput(fd)) return -1;
    unsigned char c;
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    return n < 0 && errno == EINTR ? -1 : 0;
}

// Sequences only for a terminal, never into a file.
void WriteToTerminal(const char* sequences) {
    termios output;
    if (tcgetattr(STDOUT_FILENO, &output) == 0) {
        fputs(sequences, stdout);
        fflush(stdout);
    }
}

// The next byte if it comes within the drain's tenth of a second, else -1.
int ReadSoon() {
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace

void ClearScreen(ScreenPage& page) {
    for (int i = 0; i < ScreenPageBytes; i += 2) {
        page.cells[i] = ' ';
        page.cells[i + 1] = ConsoleAttribute;
    }
    page.column = 1;
    page.row = 1;
    WriteToTerminal("\033[H\033[2J");
}

void Print(ScreenPage& page, const char* text) {
    for (const char* c = text; *c; ++c) {
        if (*c == '\n' && LineEndsInCr) putc('\r', stdout);
        putc(*c, stdout);
    }
    fflush(stdout);
    for (const char* c = text; *c; ++c) PutChar(page, *c);
}

void ForDoor() {
    termios output;
    LineEndsInCr = tcgetattr(STDOUT_FILENO, &output) != 0;
}

void StartKeyboard() {
    Terminal = tcgetattr(STDIN_FILENO, &Found) == 0;
    if (!Terminal) return;
    Raw = Found;
    Raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    Raw.c_iflag &= ~(IXON | ICRNL | INLCR);
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    RawWanted = 1;
    ResumeKeyboard();
}

void ResumeKeyboard() {
    if (RawWanted) tcsetattr(STDIN_FILENO, TCSANOW, &Raw);
}

int ReadKey() {
    const int key = ReadByte(STDIN_FILENO);
    if (Terminal && key == Escape) {
        // The rest of the key's escape sequence belongs to this key, and only that: what is typed
        // after it is the child's.
        termios drain = Raw;
        drain.c_cc[VMIN] = 0;
        drain.c_cc[VTIME] = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &drain);
        int c = ReadSoon();
        if (c == '[' || c == 'O') {
            c = ReadSoon();
            if (c == '[') c = ReadSoon();                  // the Linux console's F1-F5
            while (c >= 0x20 && c < 0x40) c = ReadSoon();  // parameters up to the final byte
        }
    }
    return key;
}

void QuietKeyboard() {
    RawWanted = 0;
    if (!Terminal) return;
    termios quiet = Found;
    quiet.c_lflag &= ~(ECHO | ECHONL);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

void RestoreKeyboard(bool screen) {
    RawWanted = 0;
    if (Terminal) tcsetattr(STDIN_FILENO, TCSANOW, &Found);
    if (screen) WriteToTerminal("\033[0m\033[0 q\033[?25h\033]104\007\033[?1049l");
}

bool WriteScreenPage(const ScreenPage& page, const char* path) {
    FILE* file = fopen(path, "wbxe");
    if (!file) return false;
    const bool whole = fwrite(&page, 1, sizeof page, file) == sizeof page;
    return fclose(file) == 0 && whole;
}

}  // namespace launcher
