// SPDX-License-Identifier: GPL-2.0-or-later
// A drop-file reader on any bytes (DOOR.SYS when built with VASK_FUZZ_DOORSYS, else DOOR32.SYS): no
// crash, and what it accepts is within its bounds.
#include <cstdint>
#include <cstdlib>

#include "door/drop_file.h"

namespace {

void Check(const door::DropFileResult& result) {
    if (!result.ok) return;
    const door::DropFile& f = result.file;
    // No limit from the board (0) exactly when its minutes are no number.
    if (f.minutesUnread ? f.minutesLeft != 0 : f.minutesLeft < 1 || f.minutesLeft > door::MostMinutesLeft)
        std::abort();
    if (f.node < 0 || f.node > 65535 || f.screenRows < 0 || f.screenRows > 255) std::abort();
    // A local session has no socket; a telnet one may have none (-1: the board's standard streams).
    if (f.commType != door::CommType::Telnet && f.socket >= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef VASK_FUZZ_DOORSYS
    Check(door::ReadDoorSys({data, size}));
#else
    Check(door::ReadDoor32({data, size}));
#endif
    return 0;
}
