// SPDX-License-Identifier: GPL-2.0-or-later
// libopenmpt, loaded when a kit's music is first checked rather than linked: vaskkit then starts on a
// system without it (a release archive on a bare system) and checks and builds all the rest.
#pragma once
#include <libopenmpt/libopenmpt.h>

namespace vaskkit {

// The calls the music check makes, in the order of their names in openmpt_library.cpp.
struct OpenmptCalls {
    decltype(&openmpt_module_create_from_memory2) create_from_memory2;
    decltype(&openmpt_module_get_duration_seconds) get_duration_seconds;
    decltype(&openmpt_module_read_mono) read_mono;
    decltype(&openmpt_module_destroy) destroy;
    decltype(&openmpt_log_func_silent) log_func_silent;
};

// The calls once the library is loaded; null when the system lacks it. Loads on the first call.
const OpenmptCalls* LoadOpenmpt();

// What a group is told when the music could not be played through.
inline constexpr char OpenmptMissing[] =
    "not played through: libopenmpt0 is not installed (sudo apt install libopenmpt0, then check again)";

}  // namespace vaskkit
