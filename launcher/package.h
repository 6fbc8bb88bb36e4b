// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the packaged file (its layout: formats/package_layout.h). Extraction writes the child and
// the music into a private directory made fresh for the run.
#pragma once
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include "formats/package_layout.h"
#include "launcher/console.h"

namespace launcher {

// A directory of mode 0700 in $XDG_RUNTIME_DIR, $TMPDIR or /tmp (the first that takes it), named for
// the launcher's process and unpredictably (.vaskrun-PID-XXXXXX). The paths are absolute, so that a
// shell start-up file that changes directory still finds the child.
struct RunDirectory {
    char path[PATH_MAX];
    char childPath[PATH_MAX + 16];
    char musicPath[PATH_MAX + 16];
    char pagePath[PATH_MAX + 16];
    char notePath[PATH_MAX + 16];
};

struct PackageFiles {
    FILE* package;
    FILE* child;
    FILE* music;
};

// Copies `text` to `out` and returns the end; the callers' buffers hold the longest result.
char* Append(char* out, const char* text);
char* AppendNumber(char* out, unsigned long n);
// The first bytes of a small file, or -1 when it cannot be opened.
ssize_t ReadStart(const char* path, char* text, size_t size);

enum class PackageFailure { None, OpenPackage, CreateChild, CreateMusic, CutShort, WriteChild, WriteMusic };

// Opens ownPath, makes the run directory, creates the child file (executable) and the music file in it,
// in this order, each only after the one before succeeded.
PackageFailure OpenPackageFiles(const char* ownPath, RunDirectory& directory, PackageFiles& files);

// Reads the header at PayloadOffset. CutShort when the header, the child or the separator lie beyond the
// end of the package.
PackageFailure ReadPayloadHeader(PackageFiles& files, formats::PayloadHeader& header);

// Copies the child, drops the separator, copies the music part to the end, closes all three files.
PackageFailure ExtractPayload(PackageFiles& files, uint32_t childLength);

void ClosePackageFiles(PackageFiles& files);

// Deletes what the run left in its directory, then the directory.
void RemoveRunDirectory(const RunDirectory& directory);

// A door's child killed outright (as the out-of-memory killer does) writes no log line: this writes
// it from the note the child left ("2026-12-13T16:05:38+00:00 0m41s node 3 ... alias "Nyx" signal 9").
void LogAbnormalEnd(const char* notePath, int signal);

// A door that the launcher could not unpack or start: "start failed (" and the report as printed ")"
// in the --log file, with the drop file's node, in UTC ("2026-12-13T16:05:38+00:00 0m0s node 3 peer
// - pid 4711 alias - start failed (Error opening swap file.)").
void LogStartFailure(const char* report);

// Prints the one-line report of a failure, starting with a line break; nothing for None.
void ReportPackageFailure(PackageFailure failure, const char* ownPath, ScreenPage& page);

}  // namespace launcher
