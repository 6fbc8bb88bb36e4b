// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace appgen {

// Removes the run directories (.vaskrun-PID-XXXXXX) in the working directory whose launcher is gone:
// one killed outright could not remove its own. Never one whose process still runs, and never one
// holding anything besides the files a run extracts. Run by the child, which starts in the launcher's
// working directory: the launcher has no room for it.
void RemoveStaleRunDirectories();

}  // namespace appgen
