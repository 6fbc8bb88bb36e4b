// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace appgen {

namespace {

// Where application files go: "." until KeepExistingApplicationFiles names a folder, and "." again
// after ReplaceApplicationFiles.
char Folder[PATH_MAX] = ".";
// True makes ApplicationNaming answer NextFree, false Replace.
bool KeepExisting = false;
// Zero-initialised, so empty until SetChosenApplicationFileName; only ReplaceApplicationFiles
// empties it again.
char Chosen[NAME_MAX + 1];

// One entry of the folder, nothing more: a slash could reach another folder through the
// openat-relative calls, and "." or ".." name folders.
bool IsPlainName(const char* name) {
    const size_t length = std::strlen(name);
    return length > 0 && length <= NAME_MAX && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// NAME.APP for number 0, else NAME.A01 ... NAME.A99; false when the name has no room for it.
bool Candidate(const char* name, int number, char* out, size_t outSize) {
    // Number 0 keeps the name as it is; snprintf returns the length it wanted, so a result of
    // outSize or more means the name was cut and is refused.
    if (number == 0) return std::snprintf(out, outSize, "%s", name) < static_cast<int>(outSize);
    const char* dot = std::strrchr(name, '.');
    // The stem ends at the last dot: "vask.app" with 7 gives "vask.A07", and "vask" with 7 gives
    // "vask.A07" as well.
    const int stem = static_cast<int>(dot ? dot - name : std::strlen(name));
    return std::snprintf(out, outSize, "%.*s.A%02d", stem, name, number) < static_cast<int>(outSize);
}

// A name of our own for the file while it is written, or for a moment before it is renamed.
void MakeHiddenName(char* hidden) {
    // The process id, a rising serial and the nanoseconds keep names apart; a clash that still
    // happens is met by the callers' retry on EEXIST.
    static unsigned serial = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::snprintf(hidden, NAME_MAX + 1, ".vask-%ld-%u-%lx.part", static_cast<long>(getpid()), ++serial,
                  static_cast<unsigned long>(now.tv_nsec));
}

int OpenHidden(int folderFd, char* hidden) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        MakeHiddenName(hidden);
        // O_EXCL fails with EEXIST instead of opening a file that is already there, and O_NOFOLLOW
        // refuses a link at that name.
        const int fd = ::openat(folderFd, hidden, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a clash is tried again; success or any other error returns at once, with errno left
        // for BeginFile.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the unnamed file (or the hidden one) the name `name` if nothing has it. 0 or the error.
int LinkNew(const PendingFile& file, const char* name) {
    if (file.hidden[0]) {
        // linkat never replaces: a taken name gives EEXIST, and the hidden name stays for Close to
        // remove.
        if (::linkat(file.folderFd, file.hidden, file.folderFd, name, 0) == 0) return 0;
        if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        // No hard links here (the page's file system): nobody else writes this folder.
        struct stat status;
        // rename would replace, so an existing entry of any kind, links included, is reported as
        // EEXIST first.
        if (::fstatat(file.folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        return ::renameat(file.folderFd, file.hidden, file.folderFd, name) == 0 ? 0 : errno;
    }
    // Links the open unnamed file itself; where that is refused, the /proc path below names the
    // same file.
    if (::linkat(file.fd, "", file.folderFd, name, AT_EMPTY_PATH) == 0) return 0;
    // A taken name would fail the second way too, so it is returned at once.
    if (errno == EEXIST) return EEXIST;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", file.fd);
    return ::linkat(AT_FDCWD, path, file.folderFd, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int Name(PendingFile& file, const char* name, Naming naming, char* chosen, size_t chosenSize) {
    if (naming == Naming::Replace) {
        // An unnamed file gets a hidden name first: rename() is what replaces in one step.
        if (!file.hidden[0]) {
            char hidden[NAME_MAX + 1];
            int error = EEXIST;
            // Only a clash of the hidden name is tried again, up to 100 times.
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                MakeHiddenName(hidden);
                error = LinkNew(file, hidden);
            }
            if (error != 0) return error;
            std::memcpy(file.hidden, hidden, sizeof hidden);
        }
        if (::renameat(file.folderFd, file.hidden, file.folderFd, name) != 0) return errno;
        // The hidden name is gone after the rename, so Close has nothing to unlink.
        file.hidden[0] = '\0';
        std::snprintf(chosen, chosenSize, "%s", name);
        return 0;
    }
    char candidate[NAME_MAX + 1];
    for (int number = 0; number <= MostNumberedFiles; ++number) {
        if (!Candidate(name, number, candidate, sizeof candidate)) return ENAMETOOLONG;
        const int error = LinkNew(file, candidate);
        // A taken name moves on to the next number; any other error ends the search.
        if (error == EEXIST) continue;
        if (error != 0) return error;
        std::snprintf(chosen, chosenSize, "%s", candidate);
        return 0;
    }
    // All 100 names, NAME.APP and .A01 to .A99, are taken.
    return EEXIST;
}

void Close(PendingFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    if (file.hidden[0]) ::unlinkat(file.folderFd, file.hidden, 0);
    if (file.folderFd >= 0) ::close(file.folderFd);
    // Back to the defaults, so a second Close does nothing.
    file = PendingFile{};
}

}  // namespace

int BeginFile(const char* folder, PendingFile& file) {
    file = PendingFile{};
    file.folderFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file.folderFd < 0) return errno;
#ifdef O_TMPFILE
    // The unnamed file disappears on close unless it is linked, so an abandoned write leaves
    // nothing behind.
    file.fd = ::openat(file.folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd >= 0) return 0;
    const int error = errno;
    // These errors would defeat a hidden file as well; any other error falls through to the hidden
    // file.
    if (error == EACCES || error == EROFS || error == ENOSPC || error == EDQUOT || error == EMFILE ||
        error == ENFILE) {
        Close(file);
        return error;
    }
#endif
    // A file system without unnamed files.
    file.fd = OpenHidden(file.folderFd, file.hidden);
    if (file.fd >= 0) return 0;
    // After 100 clashes errno holds EEXIST; EIO covers an errno of zero.
    const int error2 = errno != 0 ? errno : EIO;
    // Cleared before Close so that it never unlinks a name this process did not create.
    file.hidden[0] = '\0';
    Close(file);
    return error2;
}

int CheckName(const PendingFile& file, const char* name, Naming naming) {
    if (!IsPlainName(name)) return EINVAL;
    struct stat status;
    if (naming == Naming::Replace) {
        // No entry, or any failure to look, counts as free for Replace.
        if (::fstatat(file.folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        return S_ISLNK(status.st_mode) ? ELOOP : S_ISDIR(status.st_mode) ? EISDIR : 0;
    }
    char candidate[NAME_MAX + 1];
    for (int number = 0; number <= MostNumberedFiles; ++number) {
        if (!Candidate(name, number, candidate, sizeof candidate)) return ENAMETOOLONG;
        // Only a hint given before writing: Name tries each number again when finishing, so a name
        // taken meanwhile moves the file on to the next one.
        if (::fstatat(file.folderFd, candidate, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return 0;
    }
    return EEXIST;
}

int FinishFile(PendingFile& file, const char* name, Naming naming, char* chosen, size_t chosenSize) {
    // Checked again because FinishFile may be called without CheckName.
    int error = IsPlainName(name) ? 0 : EINVAL;
    // The bytes are on disk before any name points at them.
    if (error == 0 && ::fsync(file.fd) != 0) error = errno;
    if (error == 0) error = Name(file, name, naming, chosen, chosenSize);
    // The name itself must survive a power cut as well as the bytes.
    if (error == 0) ::fsync(file.folderFd);
    // On failure Close removes the hidden file, or the unnamed one vanishes with its descriptor.
    Close(file);
    return error;
}

void AbandonFile(PendingFile& file) {
    Close(file);
}

int StoreFile(const char* folder, const char* name, std::string_view bytes, Naming naming, char* chosen,
              size_t chosenSize) {
    PendingFile file;
    if (const int error = BeginFile(folder, file); error != 0) return error;
    if (const int error = CheckName(file, name, naming); error != 0) {
        AbandonFile(file);
        return error;
    }
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the rest is sent again.
        const ssize_t n = ::write(file.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is taken as EIO rather than looping for ever.
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            AbandonFile(file);
            return error;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return FinishFile(file, name, naming, chosen, chosenSize);
}

void KeepExistingApplicationFiles(const char* folder) {
    KeepExisting = true;
    // A null or empty folder means the working directory.
    std::snprintf(Folder, sizeof Folder, "%s", folder && *folder ? folder : ".");
}

bool KeepsExistingApplicationFiles() {
    return KeepExisting;
}

void ReplaceApplicationFiles() {
    KeepExisting = false;
    std::snprintf(Folder, sizeof Folder, ".");
    Chosen[0] = '\0';
}

const char* ApplicationFolder() {
    return Folder;
}

Naming ApplicationNaming() {
    return KeepExisting ? Naming::NextFree : Naming::Replace;
}

const char* ChosenApplicationFileName() {
    return Chosen;
}

void SetChosenApplicationFileName(const char* name) {
    std::snprintf(Chosen, sizeof Chosen, "%s", name);
}

}  // namespace appgen
