// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/run_sequence.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/device_menu.h"
#include "launcher/door_args.h"
#include "launcher/package.h"
#include "launcher/signals.h"
#include "platform/handover.h"

extern char** environ;

namespace launcher {

namespace {

int ChildStatus = LauncherExitStatus;
// A door's child needs what the board left open for it (DOOR32.SYS names a socket by its number); a
// door starts no music, so nothing of the Launcher's own is open then. A board or a socket activation
// may start a door without SHELL: the door then uses /bin/sh.
bool Door = false;
bool StartFailed = false;

// close_range's close-on-exec form came with Linux 5.11 and its wrapper with glibc 2.34; Debian 11
// has neither, so the call goes straight to the kernel and an older one gets the descriptors one by one.
#ifndef __NR_close_range
#define __NR_close_range 436
#endif
constexpr unsigned CloseRangeCloseOnExec = 1u << 2;

void MarkDescriptorsCloseOnExec() {
    if (syscall(__NR_close_range, 3u, ~0u, CloseRangeCloseOnExec) == 0) return;
    rlimit limit;
    const int last = syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) == 0 && limit.rlim_cur < 65536
                         ? int(limit.rlim_cur)
                         : 65536;
    for (int fd = 3; fd < last; ++fd) syscall(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
}

pid_t StartInterpreter(const char* shell, const char* fileName) {
    // The path reaches the interpreter in a variable, so it never parses it; a variable rather than $0
    // because fish and the C shells have no $0 for -c.
    setenv(platform::ChildPathVariable, fileName, 1);
    char* const argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"),
                          const_cast<char*>("exec \"$VASK_CHILD\""), nullptr};
    sigset_t childMask;
    HoldSignals(&childMask);
    pid_t child = -1;
    if (!Interrupted()) {
        // Filled by hand: the fields are the C library's published layout, and each of the five
        // posix_spawnattr_ calls would cost an import.
        posix_spawnattr_t attributes = {};
        attributes.__sd = ChildDefaults();
        attributes.__ss = childMask;
        attributes.__flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        // Nothing the Launcher or its libraries opened (an audio recording, a sound server's
        // socket) reaches the child.
        if (!Door) MarkDescriptorsCloseOnExec();
        if (posix_spawn(&child, shell, nullptr, &attributes, argv, environ) != 0) child = -1;
    }
    ChildStarted(child > 0 ? child : 0);
    return child;
}

// Whether the interpreter got as far as replacing itself with the child program: the name of a
// process not yet reaped still shows what it ran last. Without /proc, assume so.
bool ChildProgramStarted(pid_t child) {
    char path[40];
    Append(AppendNumber(Append(path, "/proc/"), static_cast<unsigned long>(child)), "/comm");
    char name[16];
    const ssize_t n = ReadStart(path, name, sizeof name);
    const char* expected = formats::ChildFileName;
    for (const char* c = name; *expected && c < name + n; ++c, ++expected)
        if (*c != *expected) return false;
    return n <= 0 || !*expected;
}

// True when a failure was reported.
bool RunExtracted(const MusicPlayer& player, int16_t deviceCode, const RunDirectory& directory,
                  ScreenPage& page) {
    const bool pageWritten = WriteScreenPage(page, directory.pagePath);
    if (Interrupted()) return false;
    if (deviceCode != NoMusic && !StartMusic(player, deviceCode, directory.musicPath, page)) return true;
    if (Door) setenv(platform::EndNoteVariable, directory.notePath, 1);
    const int result = RunChild(directory.childPath, pageWritten ? directory.pagePath : nullptr);
    if (result == ChildKilled && Door) LogAbnormalEnd(directory.notePath, ChildStatus - 128);
    if (result == ChildKilled) {
        RestoreKeyboard(true);
        Print(page, "\nThe child program ended abnormally.");
    } else if (result == ChildNotStarted) {
        Print(page, "\nError starting child program.");
        StartFailed = true;
    } else if (result < 0 && !Interrupted()) {
        Print(page, "\nError swapping child program.");
        StartFailed = true;
    }
    if (deviceCode != NoMusic) player.stopPlayer();
    return result == ChildKilled || result == ChildNotStarted || (result < 0 && !Interrupted());
}

}  // namespace

bool StartMusic(const MusicPlayer& player, int16_t deviceCode, const char* fileName, ScreenPage& page) {
    player.initPlayer();
    player.setChannelVolumes(255, 255, 255, 255);
    int result = MusicPlaying;
    player.playModule(fileName, PlayModeLoop, 0, LoopMixRateHz, deviceCode, &result);
    if (result == MusicUnreadable) {
        Print(page, "\nError reading music file.");
        return false;
    }
    if (result == MusicNoMemory) {
        Print(page, "\nUnable to allocate memory for music file.");
        return false;
    }
    // The package runs on without its music.
    if (result == MusicNoLibrary) Print(page, "\nMusic needs libopenmpt0 (sudo apt install libopenmpt0).");
    return true;
}

int RunChild(const char* fileName, const char* pagePath) {
    const char* shell = getenv("SHELL");
    if ((!shell || !*shell) && Door) shell = "/bin/sh";
    if (!shell || !*shell) return -1;
    if (pagePath) setenv(platform::StartPageVariable, pagePath, 1);
    fflush(nullptr);
    const pid_t child = StartInterpreter(shell, fileName);
    if (child <= 0) return -1;
    // Wait without reaping first: while the child is not reaped its pid cannot be reused, so a signal
    // passed on in the meantime cannot reach another process.
    siginfo_t info;
    while (syscall(SYS_waitid, P_PID, child, &info, WEXITED | WNOWAIT, nullptr) < 0 && errno == EINTR) {
    }
    ChildEnded();
    const bool started = ChildProgramStarted(child);
    int status;
    while (syscall(SYS_wait4, child, &status, 0, nullptr) < 0 && errno == EINTR) {
    }
    ChildStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (WIFSIGNALED(status)) return ChildKilled;
    // The dynamic loader ends with 127 when the system lacks a library or a C library version the child
    // needs, after saying which; the program itself never ends so.
    return started && ChildStatus != ChildNotStartedStatus ? 0 : ChildNotStarted;
}

int RunLauncher(const char* ownPath, const MusicPlayer& player, bool door) {
    // A closed standard descriptor would be taken by the package, and the key read from it.
    int fd;
    while ((fd = open("/dev/null", O_RDWR)) >= 0 && fd <= 2) {
    }
    if (fd > 2) close(fd);
    CatchSignals();
    Door = door;
    StartFailed = false;
    if (door) ForDoor();
    ScreenPage page = {};
    RunDirectory directory;
    PackageFiles files;
    formats::PayloadHeader header = {};
    int16_t deviceCode = NoMusic;
    PackageFailure failure = OpenPackageFiles(ownPath, directory, files);
    if (failure == PackageFailure::None) failure = ReadPayloadHeader(files, header);
    // The child's help text is all that --help prints.
    const bool helpOnly = door && DoorArgumentsAskForHelp();
    if (failure == PackageFailure::None) {
        if (!door)
            deviceCode = DeviceMenu(header.deviceMask, page);
        else if (!helpOnly)
            ClearScreen(page);
        if (!Interrupted()) {
            if (!helpOnly) Print(page, PleaseWaitText);
            failure = ExtractPayload(files, header.childLength);
        }
    }
    ClosePackageFiles(files);
    bool failed = failure != PackageFailure::None;
    if (failed) {
        ReportPackageFailure(failure, ownPath, page);
    } else if (!Interrupted()) {
        failed = RunExtracted(player, deviceCode, directory, page);
    }
    RestoreKeyboard(false);
    RemoveRunDirectory(directory);
    // A board repaints as soon as its door returns: the caller gets the time to read why, or a key.
    if (door && failed) {
        // A killed child's end is logged from its note; any other failure here is the launcher's own.
        if (failure != PackageFailure::None || StartFailed) LogStartFailure(LastReport());
        Print(page, "\n");
        timespec shown = {DoorFailureShownSeconds, 0};
        WaitForInput(STDIN_FILENO, &shown);
    }
    ReleaseSignals();
    // 1 is the status of a session that ended normally: a child that never ran must not look like one.
    if (door && failed &&
        (failure != PackageFailure::None || StartFailed || ChildStatus == LauncherExitStatus))
        return DoorFailureStatus;
    if (StartFailed) return ChildNotStartedStatus;
    return door ? ChildStatus : LauncherExitStatus;
}

}  // namespace launcher
