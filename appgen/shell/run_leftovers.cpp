// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/shell/run_leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "formats/package_layout.h"
#include "platform/handover.h"

namespace appgen {

namespace {

// The process id in a run directory's name, or 0 when the name is not one.
pid_t OwnerOf(const char* name) {
    const size_t prefix = std::strlen(formats::RunDirectoryPrefix);
    if (std::strncmp(name, formats::RunDirectoryPrefix, prefix) != 0) return 0;
    const char* digits = name + prefix;
    if (*digits < '1' || *digits > '9') return 0;
    long long owner = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits)
        if ((owner = owner * 10 + (*digits - '0')) > INT_MAX) return 0;
    return *digits == '-' ? static_cast<pid_t>(owner) : 0;
}

}  // namespace

void RemoveStaleRunDirectories(const char* childPath) {
    // The folder that holds the folder that holds the child.
    std::string folder = childPath;
    for (int level = 0; level < 2; ++level) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) return;
        folder.erase(slash == 0 ? 1 : slash);
    }
    DIR* here = opendir(folder.c_str());
    if (!here) return;
    const char* const runFiles[] = {formats::ChildFileName, formats::MusicFileName, formats::PageFileName,
                                    platform::EndNoteFileName};
    while (const dirent* entry = readdir(here)) {
        const pid_t owner = OwnerOf(entry->d_name);
        // Only a process that no longer exists leaves its directory for good.
        if (owner == 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
        const int stale = openat(dirfd(here), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (stale < 0) continue;
        for (const char* file : runFiles) unlinkat(stale, file, 0);
        close(stale);
        // Anything else in it (not ours) keeps it.
        unlinkat(dirfd(here), entry->d_name, AT_REMOVEDIR);
    }
    closedir(here);
}

}  // namespace appgen
