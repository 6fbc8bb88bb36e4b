// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the built ApplicationGenerator as a process of its own, as a user would: in a folder, with
// standard input and output on /dev/null and standard error kept.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vasktest {

struct RunResult {
    int status = -1;     // the exit status; -1 when it did not exit (a signal)
    std::string errors;  // standard error
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// build/appgen in dir, with VASK_SNAPSHOTS, VASK_RECORD and VASK_START_PAGE unset and env set on top;
// inChild runs in the child just before the program starts (a limit, a closed descriptor).
RunResult RunProgram(const std::string& dir, const Environment& env,
                     const std::function<void()>& inChild = {});

}  // namespace vasktest
