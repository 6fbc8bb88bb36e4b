// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reads a kit folder (kit.toml, the pictures, the music), checks all of it and compiles it into the
// blob the program reads. Every fault is named as "file:line:column: what"; in a picture, line and
// column are the picture's row and column.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vaskkit {

struct OpenmptCalls;

struct CompiledKit {
    std::vector<uint8_t> blob;  // header and body, as the program reads it
    std::string name;           // the group's name: the package's file name
    std::vector<uint8_t> music;
    uint16_t deviceMask = 0x000F;
    std::string title;  // the generator's title: the page's title and header line
    // The page's config.json; each empty when the kit names none.
    std::string submissionUrl;
    std::string contact;  // where to send the file when the page cannot
    std::string sourceUrl;
    std::string musicCredit;
    // The page's icon: its file name in the page and its bytes (an SVG made from a kit picture, or
    // the kit's own image file).
    std::string iconName;
    std::vector<uint8_t> icon;
    // What was checked, for the tool's last line.
    int pictures = 0, fields = 0, positions = 0;
    std::string musicFile;
    // Set when the music could only be checked by its layout (no libopenmpt): what to tell the group.
    std::string musicNote;
};

// The faults found, in the order of the files; empty when the kit is sound and `out` is complete.
// Never throws: any fault, of the kit or of reading it, is one of the texts.
std::vector<std::string> CompileKit(const std::string& directory, CompiledKit& out);
// The same with the music played by `player`, or checked by its layout alone when it is null.
std::vector<std::string> CompileKit(const std::string& directory, CompiledKit& out,
                                    const OpenmptCalls* player);

// Where the preview shows a fault of a picture: the page that draws it (the page shown when that is
// one) and the screen cell. None for a fault of kit.toml, or of a place on no page.
struct FaultPlace {
    std::string page;  // as vaskkit preview --page names it
    int row, column;
};
std::optional<FaultPlace> PlaceOfFault(const std::string& directory, const std::string& fault,
                                       const std::string& shown);

// A label centred in a menu entry of the given width (18 or 20), as the original labels are.
std::string CentredLabel(const std::string& label, int width);

}  // namespace vaskkit
