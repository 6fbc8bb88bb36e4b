// SPDX-License-Identifier: GPL-2.0-or-later
// The telnet filter on any bytes, cut into chunks as a socket delivers them: no crash, no key byte
// out of a command, and the output queue stays bounded while nothing is sent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    door::TelnetFilter filter;
    filter.Start();
    std::string keys;
    size_t i = 0;
    while (i < size) {
        // The first byte of each chunk says how long it is.
        const size_t chunk = 1 + data[i] % 64;
        const size_t take = chunk < size - i ? chunk : size - i;
        filter.Receive({data + i, take}, keys);
        filter.Send({data + i, take});
        i += take;
    }
    if (keys.size() > size) std::abort();
    if (filter.PendingOutput() > door::TelnetFilter::MostPendingReplies + 4 * size + 64) std::abort();
    for (const door::TelnetEvent& event : filter.TakeEvents()) {
        if (event.kind == door::TelnetEvent::Kind::WindowSize && (event.columns <= 0 || event.rows <= 0))
            std::abort();
        if (event.terminalType.size() > door::TelnetFilter::LongestTerminalType) std::abort();
    }
    return 0;
}
