// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What every display does alike: ending the program on a caught signal, reading its settings from the
// environment.
#include <string>
#include <string_view>

namespace platform {

// The status of a program ended by a signal, as a shell reports it.
constexpr int SignalEndStatus(int signal) {
    return 128 + signal;
}
// Ends the program with SignalEndStatus when an ending signal was caught (CatchEndingSignals);
// returns otherwise. Displays without a terminal call it at each presentation and wait.
void EndOnCaughtSignal();

// How a window's failure to open begins; with a terminal the program runs there instead.
inline constexpr char WindowOpenFailure[] = "cannot open the window: ";
// Why, where the system has no SDL2, and how to get it.
inline constexpr char WindowNeedsSdl[] = "it needs SDL2 (sudo apt install libsdl2-2.0-0)";

// An environment variable; null when unset or empty (an empty setting asks for the default).
const char* EnvValue(const char* name);
// The same as text, empty when unset.
std::string EnvText(const char* name);
// A setting that must be a whole number (digits only) from least to most.
bool ParseWholeNumber(std::string_view text, int least, int most, int& value);

}  // namespace platform
