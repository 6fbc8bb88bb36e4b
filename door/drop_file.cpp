// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/drop_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace door {

namespace {

// Lines end in CR LF or LF; a lone CR ends one too, as some boards on DOS write them. A 0x1A ends the
// file, as DOS editors leave it.
std::vector<std::string> SplitLines(std::span<const uint8_t> bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (c == 0x1A) break;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        line.push_back(static_cast<char>(c));
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    return text.substr(first, last - first);
}

// A whole number at the start of the line; false when there is none. Large values saturate.
bool LeadingNumber(const std::string& line, long long& value) {
    const std::string text = Trimmed(line);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n < 1000000000LL ? n * 10 + (text[i] - '0') : n;
    value = negative ? -n : n;
    return true;
}

int ClampedMinutes(long long minutes) {
    if (minutes < 1) return 1;
    return minutes > MostMinutesLeft ? MostMinutesLeft : static_cast<int>(minutes);
}

// A board that writes no number has set no limit: a guess of one minute would end the session at once.
void ReadMinutes(const std::string& line, DropFile& f) {
    long long minutes = 0;
    f.minutesUnread = !LeadingNumber(line, minutes);
    f.minutesLeft = f.minutesUnread ? 0 : ClampedMinutes(minutes);
}

DropFileResult Failure(std::string error) {
    DropFileResult result;
    result.error = std::move(error);
    return result;
}

// Boards write the name in either case (door32.sys, DOOR32.SYS): when the path as given is missing,
// the one entry of its folder that differs only in case is taken.
int OpenAnyCase(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 || errno != ENOENT) return fd;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        errno = ENOENT;
        return -1;
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir))
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) found = entry->d_name;
    ::closedir(dir);
    if (found.empty()) {
        errno = ENOENT;
        return -1;
    }
    return ::open((slash == std::string::npos ? found : folder + found).c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

DropFileResult ReadDoor32(std::span<const uint8_t> bytes) {
    const std::vector<std::string> lines = SplitLines(bytes);
    if (lines.size() < 11)
        return Failure("DOOR32.SYS has " + std::to_string(lines.size()) + " lines, not 11");
    DropFileResult result;
    DropFile& f = result.file;
    long long commType = 0, handle = 0, node = 0;
    if (!LeadingNumber(lines[0], commType) || commType < 0 || commType > 2)
        return Failure("DOOR32.SYS line 1: comm type is 0, 1 or 2");
    f.commType = commType == 0 ? CommType::Local : commType == 1 ? CommType::Serial : CommType::Telnet;
    if (f.commType == CommType::Serial) return Failure("DOOR32.SYS line 1: a serial port is not supported");
    // Whether the socket line is needed is the connection's to decide: a board that runs its doors on
    // standard streams (ENiGMA) writes -1 there.
    if (f.commType == CommType::Telnet && LeadingNumber(lines[1], handle) && handle >= 0 && handle <= 65535)
        f.socket = static_cast<int>(handle);
    f.bbsName = lines[3];
    f.realName = lines[5];
    f.alias = lines[6];
    ReadMinutes(lines[8], f);
    f.node = LeadingNumber(lines[10], node) && node >= 0 && node <= 65535 ? static_cast<int>(node) : 0;
    result.ok = true;
    return result;
}

DropFileResult ReadDoorSys(std::span<const uint8_t> bytes) {
    const std::vector<std::string> lines = SplitLines(bytes);
    if (lines.size() < 36)
        return Failure("DOOR.SYS has " + std::to_string(lines.size()) + " lines, not 36 or more");
    DropFileResult result;
    DropFile& f = result.file;
    std::string port = Trimmed(lines[0]);
    for (char& c : port) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (port.size() < 5 || port.compare(0, 3, "COM") != 0 || port.back() != ':')
        return Failure("DOOR.SYS line 1: the port is COM0: to COMn:");
    f.commType = port == "COM0:" ? CommType::Local : CommType::Serial;
    long long node = 0, rows = 0;
    f.node = LeadingNumber(lines[3], node) && node >= 0 && node <= 65535 ? static_cast<int>(node) : 0;
    f.realName = lines[9];
    ReadMinutes(lines[18], f);
    f.screenRows = LeadingNumber(lines[20], rows) && rows >= 1 && rows <= 255 ? static_cast<int>(rows) : 0;
    f.alias = lines[35];
    result.ok = true;
    return result;
}

DropFileResult ReadDropFile(const std::string& path, bool door32) {
    const int fd = OpenAnyCase(path);
    if (fd < 0) return Failure("cannot open '" + path + "': " + std::strerror(errno));
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Failure("'" + path + "' is not a plain file");
    }
    std::vector<uint8_t> bytes(LargestDropFile + 1);
    size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Failure("cannot read '" + path + "': " + std::strerror(error));
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    if (size > LargestDropFile) return Failure("'" + path + "' is too large for a drop file");
    bytes.resize(size);
    return door32 ? ReadDoor32(bytes) : ReadDoorSys(bytes);
}

}  // namespace door
