// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the launcher hands to the program it starts: the 80x25 page it printed (character and
// attribute per cell, row-major), then the cursor's column and row (1-based, one byte each), in a
// file named by an environment variable, so that the program starts on the screen the user was
// looking at, its cursor where the launcher left it. Plain constants: the launcher has no C++ library.
namespace platform {

inline constexpr const char* StartPageVariable = "VASK_START_PAGE";
inline constexpr int StartPageColumns = 80;
inline constexpr int StartPageRows = 25;
inline constexpr int StartPageBytes = StartPageColumns * StartPageRows * 2;

}  // namespace platform
