// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/prefill.h"

namespace door {

std::string PrefillText(std::string_view untrusted, int maxLength) {
    std::string text;
    for (char c : untrusted) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == 0xFF) continue;
        if (byte == ' ' && text.empty()) continue;
        text.push_back(c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (maxLength < 0) maxLength = 0;
    if (text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace door
