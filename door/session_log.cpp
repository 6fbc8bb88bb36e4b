// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace door {

namespace {

constexpr size_t LongestLoggedText = 64;
constexpr size_t LongestReason = 120;

// 0x80-0x9F are controls too: a terminal reading Latin-1 takes 0x9B as CSI.
std::string Printable(const std::string& text, size_t longest = LongestLoggedText) {
    std::string clean;
    for (char c : text) {
        if (clean.size() == longest) break;
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
        clean.push_back(control || byte == '"' ? '?' : c);
    }
    return clean;
}

const char* OutcomeText(SessionOutcome outcome) {
    switch (outcome) {
        case SessionOutcome::FileWritten:
            return "file written";
        case SessionOutcome::Abandoned:
            return "abandoned";
        case SessionOutcome::ConnectionLost:
            return "connection lost";
        case SessionOutcome::TimedOut:
            return "timed out";
        case SessionOutcome::IdleTimedOut:
            return "timed out (idle)";
        case SessionOutcome::FileError:
            return "file error";
        case SessionOutcome::StartFailed:
            return "start failed";
    }
    return "abandoned";
}

}  // namespace

std::string FormatLogStart(const SessionRecord& record) {
    char when[32] = "0000-00-00 00:00:00";
    std::tm local{};
    if (localtime_r(&record.start, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = when;
    line += " node " + std::to_string(record.node);
    line += " alias \"" + Printable(record.alias) + "\" ";
    return line;
}

std::string FormatLogLine(const SessionRecord& record) {
    const long seconds = record.end > record.start ? static_cast<long>(record.end - record.start) : 0;
    std::string line = FormatLogStart(record);
    line += OutcomeText(record.outcome);
    if (record.outcome == SessionOutcome::FileWritten ||
        (record.outcome == SessionOutcome::FileError && !record.fileName.empty()))
        line += " " + Printable(record.fileName);
    if ((record.outcome == SessionOutcome::FileError || record.outcome == SessionOutcome::StartFailed) &&
        !record.reason.empty())
        line += " (" + Printable(record.reason, LongestReason) + ")";
    if (!record.note.empty()) line += " (" + Printable(record.note, LongestReason) + ")";
    line += " " + std::to_string(seconds / 60) + "m" + std::to_string(seconds % 60) + "s\n";
    return line;
}

int AppendLogLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return errno;
    // One write of a short line to a file opened for appending lands whole at its end, also when other
    // nodes append at the same moment.
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    const int error = written < 0 ? errno : static_cast<size_t>(written) != line.size() ? EIO : 0;
    ::close(fd);
    return error;
}

}  // namespace door
