// SPDX-License-Identifier: GPL-2.0-or-later
// Local headers, the data, the central directory and its end record (PKWARE's APPNOTE, method 0).
// An export is bounded by the database, far below the 4 GiB that would need ZIP64.
#include "inbox/zip_writer.h"

#include <zlib.h>

#include <ctime>

namespace inbox {

namespace {

void U16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void U32(std::string& out, uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

// MS-DOS date and time, local time as unzip shows it.
void DosTime(int64_t when, uint32_t& time, uint32_t& date) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
    std::string out, directory;
    for (const ZipEntry& e : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        uint32_t time = 0, date = 0;
        DosTime(e.modified, time, date);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const auto common = [&](std::string& s) {
            U16(s, 10);  // version needed: 1.0
            U16(s, 0);   // flags
            U16(s, 0);   // stored
            U16(s, time);
            U16(s, date);
            U32(s, crc);
            U32(s, static_cast<uint32_t>(e.bytes.size()));
            U32(s, static_cast<uint32_t>(e.bytes.size()));
            U16(s, static_cast<uint32_t>(e.name.size()));
            U16(s, 0);  // extra
        };
        U32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += e.bytes;
        U32(directory, 0x02014b50);
        U16(directory, 0x0314);  // made by Unix, 2.0
        common(directory);
        U16(directory, 0);  // comment
        U16(directory, 0);  // disk
        U16(directory, 0);  // internal attributes
        U32(directory, 0100644u << 16);
        U32(directory, offset);
        directory += e.name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    U32(out, 0x06054b50);
    U16(out, 0);
    U16(out, 0);
    U16(out, static_cast<uint32_t>(entries.size()));
    U16(out, static_cast<uint32_t>(entries.size()));
    U32(out, static_cast<uint32_t>(directory.size()));
    U32(out, directoryOffset);
    U16(out, 0);
    return out;
}

}  // namespace inbox
