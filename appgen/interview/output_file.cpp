// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace appgen {

namespace {

char Folder[PATH_MAX];
bool KeepExisting = false;
char Chosen[NAME_MAX + 1];

}  // namespace

void KeepExistingApplicationFiles(const char* folder) {
    KeepExisting = true;
    std::snprintf(Folder, sizeof Folder, "%s", folder && *folder ? folder : ".");
}

bool KeepsExistingApplicationFiles() {
    return KeepExisting;
}

void ReplaceApplicationFiles() {
    KeepExisting = false;
    Folder[0] = '\0';
    Chosen[0] = '\0';
}

int CreateNewApplicationFile(int folderFd, const char* name, char* chosen, size_t chosenSize) {
    const size_t length = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    const size_t stem = dot ? static_cast<size_t>(dot - name) : length;
    if (length == 0 || stem + 5 > NAME_MAX || chosenSize < stem + 5) return -ENAMETOOLONG;
    char candidate[NAME_MAX + 1];
    std::memcpy(candidate, name, length + 1);
    for (int number = 0; number <= MostNumberedFiles; ++number) {
        if (number > 0) std::snprintf(candidate + stem, sizeof candidate - stem, ".A%02d", number);
        const int fd =
            ::openat(folderFd, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::snprintf(chosen, chosenSize, "%s", candidate);
            return fd;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

int CreateNewApplicationFile(const char* name) {
    Chosen[0] = '\0';
    const int folderFd = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return -errno;
    const int fd = CreateNewApplicationFile(folderFd, name, Chosen, sizeof Chosen);
    ::close(folderFd);
    return fd;
}

const char* ChosenApplicationFileName() {
    return Chosen;
}

const char* DiscardApplicationFile() {
    static char outcome[NAME_MAX + 32];
    if (!Chosen[0]) return "left as it is";
    const int folderFd = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* result = "left as it is";
    char part[NAME_MAX + 8];
    std::snprintf(part, sizeof part, "%s.part", Chosen);
    if (folderFd >= 0 && ::unlinkat(folderFd, Chosen, 0) == 0) {
        result = "removed";
    } else if (folderFd >= 0 && ::renameat(folderFd, Chosen, folderFd, part) == 0) {
        std::snprintf(outcome, sizeof outcome, "kept as %s", part);
        result = outcome;
    }
    if (folderFd >= 0) ::close(folderFd);
    // The log names the file the applicant was to get, also once it is gone.
    return result;
}

}  // namespace appgen
