// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/key_script.h"

#include <array>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::pair<std::string_view, uint16_t>, 23> NamedKeys = {{
    {"Enter", keys::Enter},    {"Esc", keys::Esc},        {"BS", keys::Backspace},
    {"Tab", keys::Tab},        {"Space", keys::Space},    {"F1", keys::Function(1)},
    {"F2", keys::Function(2)}, {"F3", keys::Function(3)}, {"F4", keys::Function(4)},
    {"F5", keys::Function(5)}, {"F6", keys::Function(6)}, {"F7", keys::Function(7)},
    {"F8", keys::Function(8)}, {"F9", keys::Function(9)}, {"F10", keys::Function(10)},
    {"Up", keys::Up},          {"Down", keys::Down},      {"Left", keys::Left},
    {"Right", keys::Right},    {"Home", keys::Home},      {"End", keys::End},
    {"Ins", keys::Insert},     {"Del", keys::Delete},
}};

}  // namespace

KeyScript ParseKeyScript(std::string_view text) {
    KeyScript script;
    size_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == '\r') continue;
        if (c == '{') {
            if (i + 1 < text.size() && text[i + 1] == '{') {
                script.keys.push_back(keys::Char('{'));
                ++i;
                continue;
            }
            const size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                script.error = "line " + std::to_string(line) + ": '{' without '}'";
                return script;
            }
            const std::string_view name = text.substr(i + 1, close - i - 1);
            bool found = false;
            for (const auto& [keyName, word] : NamedKeys) {
                if (keyName == name) {
                    script.keys.push_back(word);
                    found = true;
                    break;
                }
            }
            if (!found) {
                script.error = "line " + std::to_string(line) + ": unknown key {" + std::string(name) + "}";
                return script;
            }
            i = close;
            continue;
        }
        if (c < 32 || c == 127) {
            script.error = "line " + std::to_string(line) + ": control character " + std::to_string(c);
            return script;
        }
        script.keys.push_back(keys::Char(c));
    }
    return script;
}

KeyScript ReadKeyScriptFile(const std::string& path, std::string* text) {
    // stdio rather than streams: a stream pulls the C++ library's locales into the packaged child.
    std::FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) return KeyScript{{}, "cannot read the key script " + path};
    std::string contents;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) contents.append(buffer, n);
    const bool read = !std::ferror(in);
    std::fclose(in);
    if (!read) return KeyScript{{}, "cannot read the key script " + path};
    KeyScript script = ParseKeyScript(contents);
    if (!script.error.empty()) script.error = path + ": " + script.error;
    if (text) *text = std::move(contents);
    return script;
}

}  // namespace platform
