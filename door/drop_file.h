// SPDX-License-Identifier: GPL-2.0-or-later
// DOOR32.SYS and DOOR.SYS drop files, read from the bytes the board wrote; every text is untrusted.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace door {

enum class CommType { Local, Serial, Telnet };

struct DropFile {
    CommType commType = CommType::Local;
    int socket = -1;      // DOOR32.SYS comm type 2: the descriptor the board left open; -1 when none is named
    std::string bbsName;  // raw bytes of the line, without its end
    std::string realName;
    std::string alias;
    int minutesLeft = 0;         // clamped to 1..MostMinutesLeft; 0 when the line holds no number
    bool minutesUnread = false;  // the minutes line was blank or not a number: no limit from the board
    int node = 0;                // 0 when the file names none
    int screenRows = 0;          // DOOR.SYS line 21; 0 when not known
};

struct DropFileResult {
    bool ok = false;
    std::string error;
    DropFile file;
};

inline constexpr int MostMinutesLeft = 24 * 60;
inline constexpr size_t LargestDropFile = 64 * 1024;

DropFileResult ReadDoor32(std::span<const uint8_t> bytes);
DropFileResult ReadDoorSys(std::span<const uint8_t> bytes);

// Reads the file at path (at most LargestDropFile bytes) with the reader of its kind.
DropFileResult ReadDropFile(const std::string& path, bool door32);

}  // namespace door
