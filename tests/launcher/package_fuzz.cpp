// Fuzz target: the package reader and the module-length check on arbitrary payload bytes.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "launcher/mod_header.h"
#include "launcher/package.h"

namespace {

// Every input is read from a package file in a scratch working directory of this process, in memory
// when there is such a place: every input creates and removes files.
char MemoryPath[] = "/dev/shm/vask-package-fuzz-XXXXXX";
char DiskPath[] = "/tmp/vask-package-fuzz-XXXXXX";
const char* ScratchPath = nullptr;

void RemoveScratch() {
    unlink("package");
    rmdir(ScratchPath);
}

void EnterScratch() {
    if (ScratchPath) return;
    ScratchPath = mkdtemp(MemoryPath) ? MemoryPath : mkdtemp(DiskPath);
    if (!ScratchPath || chdir(ScratchPath) != 0) abort();
    atexit(RemoveScratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterScratch();
    launcher::ExpectedModuleLength(data, size);
    std::FILE* package = std::fopen("package", "wb");
    if (!package) return 0;
    static const uint8_t filler[launcher::PayloadOffset] = {};
    std::fwrite(filler, 1, sizeof filler, package);
    std::fwrite(data, 1, size, package);
    std::fclose(package);
    launcher::RunDirectory directory;
    launcher::PackageFiles files;
    launcher::PayloadHeader header;
    if (launcher::OpenPackageFiles("package", directory, files) == launcher::PackageFailure::None &&
        launcher::ReadPayloadHeader(files, header) == launcher::PackageFailure::None)
        launcher::ExtractPayload(files, header.childLength);
    launcher::ClosePackageFiles(files);
    launcher::RemoveRunDirectory(directory);
    if (rmdir(directory.path) == 0) abort();  // the run directory must already be gone
    return 0;
}
