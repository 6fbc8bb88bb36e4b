// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/console.h"

#include <errno.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "launcher/signals.h"

namespace launcher {

namespace {

constexpr int Escape = 27;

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

}  // namespace

void ClearScreen(ScreenPage& page) {
    for (int i = 0; i < ScreenPageBytes; i += 2) {
        page.cells[i] = ' ';
        page.cells[i + 1] = ConsoleAttribute;
    }
    page.column = 1;
    page.row = 1;
    termios terminal;
    if (tcgetattr(STDOUT_FILENO, &terminal) == 0) {
        fputs("\033[H\033[2J", stdout);
        fflush(stdout);
    }
}

void Print(ScreenPage& page, const char* text) {
    fputs(text, stdout);
    fflush(stdout);
    for (const char* c = text; *c; ++c) PutChar(page, *c);
}

void StartKeyboard(KeyboardMode& mode) {
    mode.terminal = tcgetattr(STDIN_FILENO, &mode.saved) == 0;
    if (!mode.terminal) return;
    termios raw = mode.saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

int ReadKey(const KeyboardMode& mode) {
    const int key = ReadByte(STDIN_FILENO);
    if (mode.terminal && key == Escape) {
        // The rest of a key's escape sequence belongs to this key, not to the child.
        termios drain;
        tcgetattr(STDIN_FILENO, &drain);
        drain.c_cc[VMIN] = 0;
        drain.c_cc[VTIME] = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &drain);
        unsigned char rest[16];
        for (int i = 0; i < 4 && read(STDIN_FILENO, rest, sizeof rest) > 0; ++i) {
        }
    }
    return key;
}

void StopKeyboard(const KeyboardMode& mode) {
    if (mode.terminal) tcsetattr(STDIN_FILENO, TCSANOW, &mode.saved);
}

bool WriteScreenPage(const ScreenPage& page, const char* path) {
    FILE* file = fopen(path, "wbxe");
    if (!file) return false;
    const bool whole = fwrite(page.cells, 1, ScreenPageBytes, file) == ScreenPageBytes;
    return fclose(file) == 0 && whole;
}

}  // namespace launcher
