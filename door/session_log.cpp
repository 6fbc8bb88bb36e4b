// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/session_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace door {

namespace {

constexpr size_t LongestLoggedText = 64;
constexpr size_t LongestReason = 120;

// Printable ASCII only: C0 and C1 controls (0x9B is CSI to a Latin-1 terminal) and bytes a UTF-8
// reader would choke on all become '?'.
std::string Printable(const std::string& text, size_t longest = LongestLoggedText) {
    std::string clean;
    for (char c : text) {
        if (clean.size() == longest) break;
        const auto byte = static_cast<unsigned char>(c);
        clean.push_back(byte < 0x20 || byte >= 0x7F || byte == '"' ? '?' : c);
    }
    return clean;
}

std::string OutcomeText(const SessionRecord& record) {
    switch (record.outcome) {
        case SessionOutcome::FileWritten:
            return "file written " + Printable(record.fileName);
        case SessionOutcome::FileError: {
            std::string text = "file error";
            if (!record.fileName.empty()) text += " " + Printable(record.fileName);
            if (!record.reason.empty()) text += " (" + Printable(record.reason, LongestReason) + ")";
            return text;
        }
        case SessionOutcome::Abandoned:
            return "abandoned";
        case SessionOutcome::HungUp:
            return "hang-up";
        case SessionOutcome::HalfClosed:
            return "half-close";
        case SessionOutcome::Stalled:
            return "stalled caller";
        case SessionOutcome::Signalled:
            return "signal " + std::to_string(record.signal);
        case SessionOutcome::Hostile:
            return "hostile";
        case SessionOutcome::TimedOut:
            return "time limit";
        case SessionOutcome::IdleTimedOut:
            return "idle limit";
        case SessionOutcome::Busy:
            return "all nodes busy";
        case SessionOutcome::StartFailed:
            return record.reason.empty() ? "start failed"
                                         : "start failed (" + Printable(record.reason, LongestReason) + ")";
    }
    return "abandoned";
}

// The last byte of the file, or -1 when it is empty or cannot be read.
int LastByte(int fd) {
    struct stat status;
    unsigned char last;
    if (fstat(fd, &status) != 0 || status.st_size == 0) return -1;
    return pread(fd, &last, 1, status.st_size - 1) == 1 ? last : -1;
}

ssize_t WriteOnce(int fd, const std::string& bytes) {
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

}  // namespace

std::string FormatLogTime(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return "0000-00-00T00:00:00+00:00";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::string FormatLogFields(const SessionRecord& record) {
    std::string line = "node " + std::to_string(record.node);
    line += " peer " + (record.peer.empty() ? std::string("-") : Printable(record.peer));
    line += " pid " + std::to_string(record.pid);
    line += record.alias.empty() ? std::string(" alias - ") : " alias \"" + Printable(record.alias) + "\" ";
    return line;
}

std::string FormatLogLine(const SessionRecord& record) {
    const long seconds = record.end > record.start ? static_cast<long>(record.end - record.start) : 0;
    std::string line = FormatLogTime(record.end) + " " + std::to_string(seconds / 60) + "m" +
                       std::to_string(seconds % 60) + "s ";
    line += FormatLogFields(record) + OutcomeText(record);
    if (!record.note.empty()) line += " (" + Printable(record.note, LongestReason) + ")";
    return line + "\n";
}

bool ParseWrittenFileLine(std::string_view line, int& node, std::string& alias, std::string& fileName) {
    // A number after `key`, from `at` on; the position behind it, or npos.
    const auto numberAfter = [line](std::string_view key, size_t at, long& number) {
        if (line.substr(at, key.size()) != key) return std::string_view::npos;
        at += key.size();
        const size_t digitsAt = at;
        number = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digitsAt < 9)
            number = number * 10 + (line[at++] - '0');
        return at == digitsAt ? std::string_view::npos : at;
    };
    long number = 0, pid = 0;
    size_t at = line.find(" node ");
    if (at == std::string_view::npos || (at = numberAfter(" node ", at, number)) == std::string_view::npos)
        return false;
    constexpr std::string_view Peer = " peer ";
    if (line.substr(at, Peer.size()) != Peer) return false;
    at = line.find(' ', at + Peer.size());
    if (at == std::string_view::npos || (at = numberAfter(" pid ", at, pid)) == std::string_view::npos)
        return false;
    constexpr std::string_view Alias = " alias ";
    if (line.substr(at, Alias.size()) != Alias) return false;
    at += Alias.size();
    std::string_view aliasRead;
    if (line.substr(at, 1) == "-") {
        ++at;
    } else if (line.substr(at, 1) == "\"") {
        // Quotes in an alias were written as '?', so the next quote ends it.
        const size_t end = line.find('"', at + 1);
        if (end == std::string_view::npos) return false;
        aliasRead = line.substr(at + 1, end - at - 1);
        at = end + 1;
    } else {
        return false;
    }
    constexpr std::string_view Written = " file written ";
    if (line.substr(at, Written.size()) != Written) return false;
    at += Written.size();
    const size_t nameEnd = std::min(line.find(' ', at), line.find('\n', at));
    const std::string_view name = line.substr(at, nameEnd == std::string_view::npos ? nameEnd : nameEnd - at);
    if (name.empty()) return false;
    node = static_cast<int>(number);
    alias = std::string(aliasRead);
    fileName = std::string(name);
    return true;
}

int AppendLogLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return errno;
    // Nodes ending together take turns: the end of the file is looked at, and cut back, by one at a
    // time (a lock of a process that dies goes with it).
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A line left short before (the disk was full, and cutting it back failed) is ended here.
    const std::string whole = LastByte(fd) >= 0 && LastByte(fd) != '\n' ? "\n" + line : line;
    // One write of a short line to a file opened for appending lands whole at its end, also when other
    // nodes append at the same moment.
    const ssize_t written = WriteOnce(fd, whole);
    int error = written < 0 ? errno : 0;
    if (written >= 0 && static_cast<size_t>(written) < whole.size()) {
        error = ENOSPC;
        // Cut back what went out, when it is still the end of the file; otherwise end the line.
        struct stat status;
        std::string tail(static_cast<size_t>(written), '\0');
        const bool ours = written > 0 && fstat(fd, &status) == 0 && status.st_size >= written &&
                          pread(fd, tail.data(), tail.size(), status.st_size - written) == written &&
                          tail == whole.substr(0, tail.size());
        if (ours && ftruncate(fd, status.st_size - written) != 0) WriteOnce(fd, "\n");
    }
    ::close(fd);
    return error;
}

}  // namespace door
