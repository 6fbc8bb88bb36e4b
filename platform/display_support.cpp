// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display_support.h"

#include <cstdlib>

#include "platform/exit.h"

namespace platform {

void EndOnCaughtSignal() {
    if (const int signal = TakeEndingSignal()) EndProgram({.status = SignalEndStatus(signal)});
}

const char* EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string EnvText(const char* name) {
    const char* v = EnvValue(name);
    return v ? v : "";
}

bool ParseWholeNumber(std::string_view text, int least, int most, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    long long n = 0;
    for (const char digit : text) {
        n = n * 10 + (digit - '0');
        if (n > most) return false;
    }
    if (n < least) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace platform
