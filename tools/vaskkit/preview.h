// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// vaskkit preview: the kit's pages drawn by the released program itself (appgen.child started on one
// page, with the kit in a file), so the group sees exactly what an applicant will.
#include <filesystem>
#include <string>

namespace vaskkit {

// Every page as OUTDIR/<page>.png ("position 2" as position-2.png); the status to end with.
int PreviewPictures(const std::string& kitDir, const std::filesystem::path& child,
                    const std::filesystem::path& outDir);

// One page in the window (the terminal without a display), drawn again whenever a file of the kit
// is saved; a fault is shown instead of the page until it is mended. A key in the page ends it.
int PreviewLive(const std::string& kitDir, const std::filesystem::path& child, const std::string& page);

}  // namespace vaskkit
