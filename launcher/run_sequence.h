// SPDX-License-Identifier: GPL-2.0-or-later
// The Launcher's run: read the package, ask for the sound device, extract, play, run the child, clean up.
#pragma once
#include <stdint.h>

#include "launcher/console.h"
#include "launcher/music_player.h"

namespace launcher {

inline constexpr int LauncherExitStatus = 1;
// A door whose program could not be unpacked ends so (never 1, the status of a session that ended
// normally), after its report was left up this long or until a key.
inline constexpr int DoorFailureStatus = 2;
inline constexpr int DoorFailureShownSeconds = 5;
// When the child could not be started (no interpreter, or the system could not load it): never the
// status of a normal end, so that a script or a board sees the failure.
inline constexpr int ChildNotStartedStatus = 127;
// Printed below the menu line once a device is chosen.
inline constexpr char PleaseWaitText[] = "\nPlease wait. . .";

// Starts playback on deviceCode; false after printing the report when the module could not be played.
bool StartMusic(const MusicPlayer& player, int16_t deviceCode, const char* fileName, ScreenPage& page);

inline constexpr int ChildNotStarted = 1;  // the interpreter ran but could not start the child
inline constexpr int ChildKilled = 2;      // ended by a signal, with no chance to restore the terminal

// Runs fileName through the command interpreter named by SHELL, with the start page named in the
// environment, and waits for it. 0 when the child ran, -1 when the interpreter could not be started,
// else ChildNotStarted or ChildKilled.
int RunChild(const char* fileName, const char* pagePath);

// The whole run; returns the exit status: LauncherExitStatus, or ChildNotStartedStatus. A door shows no
// device menu, plays no music and ends with the child's status (2 for a command line it refused).
int RunLauncher(const char* ownPath, const MusicPlayer& player, bool door = false);

}  // namespace launcher
