// SPDX-License-Identifier: GPL-2.0-or-later
// How the packaged program hands a door's command line to its child: the interpreter that starts the
// child takes no arguments for it in every shell, so they travel in one variable, a line each.
#pragma once

namespace door {

inline constexpr char LauncherArgumentsVariable[] = "VASK_DOOR_ARGS";
inline constexpr char LauncherArgumentSeparator = '\n';

}  // namespace door
