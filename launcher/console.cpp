// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/console.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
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
// What was printed since the last text that began on a new line: a failure's report, for the log.
char Report[PATH_MAX + 64];
int ReportLength = 0;

// The line settings straight from the kernel: tcgetattr and tcsetattr would each cost an import. The
// kernel's settings are the C library's up to its 19 control characters, all this uses.
// The page's build has no kernel to call, only the C library's own.
int GetLine(int fd, termios* settings) {
#ifdef __EMSCRIPTEN__
    return tcgetattr(fd, settings);
#else
    return static_cast<int>(syscall(SYS_ioctl, fd, TCGETS, settings));
#endif
}

void SetLine(const termios* settings) {
#ifdef __EMSCRIPTEN__
    tcsetattr(STDIN_FILENO, TCSANOW, settings);
#else
    syscall(SYS_ioctl, STDIN_FILENO, TCSETS, settings);
#endif
}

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
    if (GetLine(STDOUT_FILENO, &output) == 0) {
        for (const char* c = sequences; *c; ++c) putc(*c, stdout);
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
    if (*text == '\n') ReportLength = 0;
    for (const char* c = text; *c; ++c) {
        if (*c != '\n' && ReportLength < static_cast<int>(sizeof Report) - 1) Report[ReportLength++] = *c;
        if (*c == '\n' && LineEndsInCr) putc('\r', stdout);
        putc(*c, stdout);
    }
    fflush(stdout);
    for (const char* c = text; *c; ++c) PutChar(page, *c);
}

const char* LastReport() {
    Report[ReportLength] = 0;
    return Report;
}

void ForDoor() {
    termios output;
    LineEndsInCr = GetLine(STDOUT_FILENO, &output) != 0;
}

void StartKeyboard() {
    Terminal = GetLine(STDIN_FILENO, &Found) == 0;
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
    if (RawWanted) SetLine(&Raw);
}

int ReadKey() {
    const int key = ReadByte(STDIN_FILENO);
    if (Terminal && key == Escape) {
        // The rest of the key's escape sequence belongs to this key, and only that: what is typed
        // after it is the child's.
        termios drain = Raw;
        drain.c_cc[VMIN] = 0;
        drain.c_cc[VTIME] = 1;
        SetLine(&drain);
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
    SetLine(&quiet);
}

void RestoreKeyboard(bool screen) {
    RawWanted = 0;
    if (Terminal) SetLine(&Found);
    if (screen) WriteToTerminal("\033[0m\033[0 q\033[?25h\033]104\007\033[?1049l");
}

bool WriteScreenPage(const ScreenPage& page, const char* path) {
    FILE* file = fopen(path, "wbxe");
    if (!file) return false;
    const bool whole = fwrite(&page, 1, sizeof page, file) == sizeof page;
    return fclose(file) == 0 && whole;
}

}  // namespace launcher
