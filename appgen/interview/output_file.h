// SPDX-License-Identifier: GPL-2.0-or-later
// How finished files get their names: written where nobody sees them, made durable, and only then
// named, so that a kill at any moment leaves the whole file or none. The door, the terminal, the page
// and the inbox all store their files this way; a door never over an existing one.
#pragma once
#include <limits.h>

#include <cstddef>
#include <string_view>

namespace appgen {

inline constexpr int MostNumberedFiles = 99;

enum class Naming {
    Replace,   // takes the place of a file of that name in one step (the program run locally)
    NextFree,  // never over another: NAME.APP, else NAME.A01 ... NAME.A99 (a door's nodes)
};

// A file being written: no name yet (O_TMPFILE), or, where the file system cannot do that, a hidden
// ".vask-*.part" one.
struct PendingFile {
    int fd = -1;
    int folderFd = -1;
    char hidden[NAME_MAX + 1] = "";
};

// Opens a new file in `folder` for writing through file.fd. 0 or the system's error number.
int BeginFile(const char* folder, PendingFile& file);
// Whether `name` can be given in the folder of file now, so that a hopeless name is told before the
// writing: 0, EEXIST (NextFree: all 99 numbered names taken), EISDIR or ELOOP (Replace: a folder or a
// link in the way, which is never replaced), EINVAL (no plain file name).
int CheckName(const PendingFile& file, const char* name, Naming naming);
// Syncs the file, gives it `name` (`chosen` receives the name given) and syncs the folder; the file
// is closed. 0 or the system's error number (EEXIST: all taken); on failure no file is left.
int FinishFile(PendingFile& file, const char* name, Naming naming, char* chosen, size_t chosenSize);
// Closes the file and leaves nothing of it.
void AbandonFile(PendingFile& file);
// All of it for bytes in memory: `bytes` stored in `folder` under `name`, as above.
int StoreFile(const char* folder, const char* name, std::string_view bytes, Naming naming, char* chosen,
              size_t chosenSize);

// Makes every later application file a new one in `folder` (a door with several nodes). Without this
// call, files go to the working directory and replace one of the same name.
void KeepExistingApplicationFiles(const char* folder);
bool KeepsExistingApplicationFiles();
// Back to the local way: the working directory, replacing a file of the same name.
void ReplaceApplicationFiles();
// Where application files go, and how they are named.
const char* ApplicationFolder();
Naming ApplicationNaming();
// The name the application file being written is to get, then the name it got; empty before.
const char* ChosenApplicationFileName();
void SetChosenApplicationFileName(const char* name);

}  // namespace appgen
