// SPDX-License-Identifier: GPL-2.0-or-later
// Every limit the inbox puts on the outside world, in one place: the docs and the man page state these.
#pragma once
#include <cstddef>

namespace inbox {

inline constexpr size_t MaxApplicationBytes = 64 * 1024;  // a body beyond this is refused with 413
inline constexpr size_t MaxFormBytes = 16 * 1024;         // a review form (login, note, status)
inline constexpr size_t MaxNoteBytes = 4000;
inline constexpr int ApplicationsPerMinute = 10;  // per address; then 429 with Retry-After
inline constexpr int FailedLoginsPerWindow = 5;   // per address and per name
inline constexpr int FailedLoginWindowSeconds = 15 * 60;
inline constexpr unsigned IdleConnectionSeconds =
    10;  // a connection that sends nothing for this long is closed
inline constexpr unsigned MaxConnections = 1000;
inline constexpr int SessionHours = 12;
inline constexpr size_t MinPasswordLength = 10;
inline constexpr size_t MaxPasswordLength = 1024;
inline constexpr int DoorPickupSeconds = 5;  // a door's file is in the inbox within this
inline constexpr int MaxBatch = 256;
inline constexpr long MaxCachedFileBytes =
    64L * 1024 * 1024;  // a page file beyond this is not served         // applications committed together

}  // namespace inbox
