// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the package reader and the module-length check on arbitrary payload bytes.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formats/mod_header.h"
#include "launcher/package.h"

namespace {

// Every input is read from a package file in a scratch directory, in memory when there is such a
// place: every input creates and removes files. The run directory is made in the working directory,
// so each input is run from the scratch directory and the caller's one is restored after it (the
// fuzzer reads its corpus by relative paths).
char MemoryPath[] = "/dev/shm/vask-package-fuzz-XXXXXX";
char DiskPath[] = "/tmp/vask-package-fuzz-XXXXXX";
const char* ScratchPath = nullptr;
int ScratchDirectory = -1;

void RemoveScratch() {
    if (fchdir(ScratchDirectory) == 0) unlink("package");
    rmdir(ScratchPath);
}

// Returns the caller's working directory to go back to.
int EnterScratch() {
    const int caller = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!ScratchPath) {
        ScratchPath = mkdtemp(MemoryPath) ? MemoryPath : mkdtemp(DiskPath);
        if (!ScratchPath) abort();
        ScratchDirectory = open(ScratchPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        atexit(RemoveScratch);
    }
    if (caller < 0 || fchdir(ScratchDirectory) != 0) abort();
    return caller;
}

void LeaveScratch(int caller) {
    if (fchdir(caller) != 0) abort();
    close(caller);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    formats::ExpectedModuleLength(data, size);
    const int caller = EnterScratch();
    if (std::FILE* package = std::fopen("package", "wb")) {
        static const uint8_t filler[formats::PayloadOffset] = {};
        std::fwrite(filler, 1, sizeof filler, package);
        std::fwrite(data, 1, size, package);
        std::fclose(package);
        launcher::RunDirectory directory;
        launcher::PackageFiles files;
        formats::PayloadHeader header;
        if (launcher::OpenPackageFiles("package", directory, files) == launcher::PackageFailure::None &&
            launcher::ReadPayloadHeader(files, header) == launcher::PackageFailure::None)
            launcher::ExtractPayload(files, header.childLength);
        launcher::ClosePackageFiles(files);
        launcher::RemoveRunDirectory(directory);
        if (rmdir(directory.path) == 0) abort();  // the run directory must already be gone
    }
    LeaveScratch(caller);
    return 0;
}
