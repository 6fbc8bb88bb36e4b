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
    if (record.outcome == SessionOutcome::FileError && !record.reason.empty())
        line += " (" + Printable(record.reason, LongestReason) + ")";
    if (!record.note.empty()) line += " (" + Printable(record.note, LongestReason) + ")";
    line += " " + std::to_string(seconds / 60) + "m" + std::to_string(seconds % 60) + "s\n";
    return line;
}

bool ParseWrittenFileLine(std::string_view line, int& node, std::string& alias, std::string& fileName) {
    const size_t nodeAt = line.find(" node ");
    if (nodeAt == std::string_view::npos) return false;
    size_t at = nodeAt + 6;
    int number = 0;
    const size_t digitsAt = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digitsAt < 6)
        number = number * 10 + (line[at++] - '0');
    constexpr std::string_view AliasStart = " alias \"";
    constexpr std::string_view Written = "\" file written ";
    if (at == digitsAt || line.substr(at, AliasStart.size()) != AliasStart) return false;
    at += AliasStart.size();
    // Quotes in an alias were written as '?', so the first quote ends it.
    const size_t aliasEnd = line.find('"', at);
    if (aliasEnd == std::string_view::npos || line.substr(aliasEnd, Written.size()) != Written) return false;
    const size_t nameAt = aliasEnd + Written.size();
    const size_t nameEnd = line.find(' ', nameAt);
    if (nameEnd == std::string_view::npos || nameEnd == nameAt) return false;
    node = number;
    alias = std::string(line.substr(at, aliasEnd - at));
    fileName = std::string(line.substr(nameAt, nameEnd - nameAt));
    return true;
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
