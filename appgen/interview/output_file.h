// SPDX-License-Identifier: GPL-2.0-or-later
// Where a door's application files go: never over an existing one, the next free name instead.
#pragma once
#include <cstddef>

namespace appgen {

inline constexpr int MostNumberedFiles = 99;

// Makes every later application file a new one in `folder` (a door with several nodes). Without this
// call, files are created in the working directory and replace one of the same name.
void KeepExistingApplicationFiles(const char* folder);
bool KeepsExistingApplicationFiles();
// Back to the local way: the working directory, replacing a file of the same name.
void ReplaceApplicationFiles();

// Creates `name` in the folder open as folderFd, or, when it exists, the same name with the extension
// A01 ... A99 (NAME.APP, NAME.A01, ...), each with O_EXCL so that two nodes never get the same file.
// The descriptor, or minus the system's error number (EEXIST when all are taken). `chosen` receives
// the name created.
int CreateNewApplicationFile(int folderFd, const char* name, char* chosen, size_t chosenSize);

// Creates the file in the folder given to KeepExistingApplicationFiles; as above.
int CreateNewApplicationFile(const char* name);

// The name of the last file created by CreateNewApplicationFile, empty before.
const char* ChosenApplicationFileName();

// Removes the file CreateNewApplicationFile made (its writing failed): a door never leaves a file
// that looks complete and is not. When it cannot be removed it is renamed NAME.part. Returns what
// became of it, for the report ("removed", "kept as NAME.APP.part" or "left as it is").
const char* DiscardApplicationFile();

}  // namespace appgen
