// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Key scripts: keys to type, as text. Printable characters type themselves; {Enter} {Esc} {BS} {Tab}
// {Space} {F1}..{F10} {Up} {Down} {Left} {Right} {Home} {End} {Ins} {Del} name keys; {{ is a brace;
// line breaks are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

struct KeyScript {
    std::vector<uint16_t> keys;
    std::string error;  // empty when the text parsed
};

KeyScript ParseKeyScript(std::string_view text);

// Reads and parses the script file at path; the error names the file. The file's text goes to text
// when given.
KeyScript ReadKeyScriptFile(const std::string& path, std::string* text = nullptr);

}  // namespace platform
