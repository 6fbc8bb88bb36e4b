// SPDX-License-Identifier: GPL-2.0-or-later
// The size of a ProTracker module as its own header describes it.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace formats {

inline constexpr size_t ModHeaderBytes = 1084;   // title, 31 sample records, order table, tag
inline constexpr size_t ModPatternBytes = 1024;  // 64 rows of 4 channels of 4 bytes

// Bytes a 31-instrument 4-channel module ("M.K.", "M!K!", "FLT4", "4CHN") needs according to its
// header, or 0 when the first ModHeaderBytes of `data` are no such header. `size` may be short of the
// result: that is how a cut-off module is recognised.
size_t ExpectedModuleLength(const uint8_t* data, size_t size);

// Clears every plain volume slide (effect A) from the patterns of a module as long as its header
// describes; the combined slides (effects 5 and 6) stay.
void DropVolumeSlides(uint8_t* module);

// The trackers' formats after ProTracker that the player also reads whole (libopenmpt plays them):
// Scream Tracker 3 ("SCRM" at 44), FastTracker 2 ("Extended Module: " at 0), Impulse Tracker ("IMPM"
// at 0). Their headers give no total length: ExpectedTrackerLength adds up what they point at.
enum class TrackerFormat { None, S3m, Xm, It };
TrackerFormat LaterTrackerFormat(const uint8_t* data, size_t size);

// Bytes an S3M, XM or IT module needs for the patterns and samples its headers point at (the highest
// end among them), or 0 for any other data. A compressed IT sample counts up to its start only.
// `size` may be short of the result: the module is cut off.
size_t ExpectedTrackerLength(const uint8_t* data, size_t size);

// True when the header carries the tag "M.K." exactly.
bool IsProTrackerTag(const uint8_t* data, size_t size);

}  // namespace formats
