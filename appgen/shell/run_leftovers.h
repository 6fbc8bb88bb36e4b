// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace appgen {

// Removes the run directories (.vaskrun-PID-XXXXXX) beside the one holding childPath whose launcher is
// gone: one killed outright could not remove its own. Never one whose process still runs, and never
// one holding anything besides the files a run extracts. Run by the child: the launcher has no room
// for it.
void RemoveStaleRunDirectories(const char* childPath);

}  // namespace appgen
