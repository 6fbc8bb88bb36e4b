// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/packer/pack.h"

#include "formats/mod_header.h"
#include "formats/package_layout.h"
#include "formats/sauce.h"

namespace packer {

namespace {

constexpr uint8_t Fill = 0xFF;
constexpr uint8_t EndOfFile = 0x1A;

// Behind the module only a SAUCE record may follow, with at most a 0xFF and the end-of-file byte
// in front of it (as the packaged module has always carried them).
bool TrailerIsSauce(const std::vector<uint8_t>& music, std::size_t moduleLength) {
    if (!formats::HasSauce(music.data(), music.size())) return false;
    const std::size_t start = formats::SauceStart(music.data(), music.size());
    if (start < moduleLength || start - moduleLength > 2) return false;
    for (std::size_t i = moduleLength; i < start; ++i)
        if (music[i] != Fill && music[i] != EndOfFile) return false;
    return true;
}

}  // namespace

std::string CheckModule(const std::vector<uint8_t>& music) {
    // S3M, XM and IT go whole to the player, which reads them with libopenmpt.
    if (formats::LaterTrackerFormat(music.data(), music.size()) != formats::TrackerFormat::None) {
        if (music.size() < formats::ModHeaderBytes)
            return "it is cut short: " + std::to_string(music.size()) + " bytes";
        const std::size_t described = formats::ExpectedTrackerLength(music.data(), music.size());
        if (music.size() < described)
            return "it is cut short: " + std::to_string(music.size()) +
                   " bytes, its patterns and samples go on to byte " + std::to_string(described) +
                   " at least";
        return {};
    }
    if (!formats::IsProTrackerTag(music.data(), music.size()))
        return "not a 31-instrument \"M.K.\" module (no \"M.K.\" tag at byte 1080), nor an S3M, XM or IT "
               "module";
    const std::size_t length = formats::ExpectedModuleLength(music.data(), music.size());
    if (length == 0) return "its header is damaged (song length or pattern numbers out of range)";
    if (music.size() < length)
        return "it is cut short: " + std::to_string(music.size()) + " bytes, its header describes " +
               std::to_string(length);
    if (music.size() > length && !TrailerIsSauce(music, length))
        return std::to_string(music.size() - length) + " bytes behind the module are no SAUCE record";
    return {};
}

std::string BuildPackage(const std::vector<uint8_t>& launcher, const std::vector<uint8_t>& child,
                         const std::vector<uint8_t>& music, uint16_t deviceMask, std::vector<uint8_t>& out) {
    constexpr std::size_t payloadOffset = formats::PayloadOffset;
    if (launcher.size() > payloadOffset)
        return "the launcher image is " + std::to_string(launcher.size()) + " bytes, more than the " +
               std::to_string(payloadOffset) + " bytes in front of the payload";
    // The launcher compares the child's end as a signed 32-bit file offset.
    if (child.size() >= 0x7FFFFFFFu - payloadOffset - formats::PayloadHeaderBytes - 1)
        return "the child program is too large";
    if (const std::string why = CheckModule(music); !why.empty()) return "music: " + why;
    out.assign(launcher.begin(), launcher.end());
    out.resize(payloadOffset + formats::PayloadHeaderBytes, 0);
    formats::EncodePayloadHeader({static_cast<uint32_t>(child.size()), deviceMask},
                                 out.data() + payloadOffset);
    out.insert(out.end(), child.begin(), child.end());
    out.push_back(formats::PayloadSeparator);
    out.insert(out.end(), music.begin(), music.end());
    return {};
}

}  // namespace packer
