// SPDX-License-Identifier: GPL-2.0-or-later
// vaskkit: makes the generator a group's own from a kit folder, with nothing but the released
// programs.
//   vaskkit check DIR                       names every fault of the kit
//   vaskkit build DIR --out OUT [--parts P]  OUT/<name> (package and door) and OUT/web/ (the page)
//   vaskkit compile DIR --out FILE [--cpp]   the compiled kit alone (--cpp: as the program's own)
//   vaskkit preview DIR [--page P] [--png OUTDIR]  one page live, or every page as PNG
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/kit_layout.h"
#include "tools/packer/pack.h"
#include "tools/vaskkit/kit_compiler.h"
#include "tools/vaskkit/preview.h"
#include "vask_version.h"

namespace fs = std::filesystem;

namespace {

// The kit's texts are printable ASCII: only the quote and the backslash need escaping.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string HtmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The members of a JSON object as written: each key (decoded only as far as the kit's keys need)
// with its value's text untouched, so that what a group added by hand goes back as it was.
using JsonMembers = std::vector<std::pair<std::string, std::string>>;

bool ReadJsonObject(const std::string& text, JsonMembers& members) {
    std::size_t i = 0;
    const auto space = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    const auto string = [&](std::string* decoded) {
        if (i >= text.size() || text[i] != '"') return false;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && ++i >= text.size()) return false;
            if (decoded) *decoded += text[i];
        }
        return i++ < text.size();
    };
    // A value: a string, or anything up to the comma or brace that ends it, brackets matched.
    const auto value = [&] {
        const std::size_t start = i;
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!string(nullptr)) return false;
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}')) break;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth < 0) return false;
            ++i;
        }
        std::size_t end = i;
        while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        members.back().second = text.substr(start, end - start);
        return depth == 0 && end > start;
    };
    space();
    if (i >= text.size() || text[i++] != '{') return false;
    space();
    if (i < text.size() && text[i] == '}') return true;
    for (;;) {
        space();
        members.emplace_back();
        if (!string(&members.back().first)) return false;
        space();
        if (i >= text.size() || text[i++] != ':') return false;
        space();
        if (!value()) return false;
        if (i >= text.size()) return false;
        if (text[i++] == '}') break;
    }
    space();
    return i == text.size();
}

constexpr const char* WebDirName = "web";

constexpr const char* UsageText =
    "usage: vaskkit check DIR\n"
    "       vaskkit build DIR --out OUT [--parts DIR]\n"
    "       vaskkit compile DIR --out FILE [--cpp]\n"
    "       vaskkit preview DIR [--page general|essay|menu|position N|title|closing|credits]\n"
    "       vaskkit preview DIR --png OUTDIR\n"
    "  build writes OUT/<group name>, the package (also the door), and OUT/web/, the page;\n"
    "  --parts is the folder of the released launcher, appgen.child and web/ (default: beside vaskkit,\n"
    "  or in ../lib/vaskapp and ../share/vaskapp/web from it);\n"
    "  preview shows a page as the program draws it, its fields marked, again at each save\n"
    "  docs/kit.md describes the kit: kit.toml, the pictures and the music\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return 2;
}

bool ReadAll(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes, bool executable) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written && (!executable || chmod(path.c_str(), 0755) == 0);
}

// The faults, one a line; true when there were none.
bool Compile(const std::string& dir, vaskkit::CompiledKit& kit, bool summary = false) {
    const std::vector<std::string> faults = vaskkit::CompileKit(dir, kit);
    for (const std::string& f : faults) std::fprintf(stderr, "%s\n", f.c_str());
    if (faults.empty() && !kit.musicNote.empty()) std::fprintf(stderr, "%s\n", kit.musicNote.c_str());
    if (summary && faults.empty())
        std::printf("%s: checked kit.toml, %d pictures (%d positions, %d answer fields) and %s%s: no fault\n",
                    dir.c_str(), kit.pictures, kit.positions, kit.fields, kit.musicFile.c_str(),
                    kit.musicNote.empty() ? "" : " (its layout only)");
    else if (summary)
        std::fprintf(stderr, "%s: %zu fault%s: nothing would be built\n",
                     dir.empty() ? "vaskkit" : dir.c_str(), faults.size(), faults.size() == 1 ? "" : "s");
    return faults.empty();
}

// config.json: the kit's keys, and any other key a group wrote into the page's earlier one; a key
// the kit leaves empty keeps the value it had there.
bool PageSettings(const vaskkit::CompiledKit& kit, const fs::path& earlier, std::string& json) {
    JsonMembers members;
    std::vector<uint8_t> bytes;
    if (fs::exists(earlier) &&
        (!ReadAll(earlier, bytes) || !ReadJsonObject(std::string(bytes.begin(), bytes.end()), members))) {
        std::fprintf(stderr, "vaskkit: %s is no JSON object: mend it or remove it, it is left as it is\n",
                     earlier.c_str());
        return false;
    }
    const std::pair<const char*, std::string> ours[] = {{"title", kit.title},
                                                        {"submissionUrl", kit.submissionUrl},
                                                        {"contact", kit.contact},
                                                        {"sourceUrl", kit.sourceUrl},
                                                        {"musicCredit", kit.musicCredit}};
    for (const auto& ourKey : ours) {
        const std::string key = ourKey.first, &value = ourKey.second;
        auto at = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
        if (at == members.end())
            members.emplace_back(key, JsonString(value));
        else if (!value.empty())
            at->second = JsonString(value);
    }
    json = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i)
        json += "  " + JsonString(members[i].first) + ": " + members[i].second +
                (i + 1 < members.size() ? ",\n" : "\n");
    json += "}\n";
    return true;
}

// The page's index.html in the group's name: its title and its icon.
std::string GroupPage(std::string html, const vaskkit::CompiledKit& kit) {
    const std::size_t open = html.find("<title>"), close = html.find("</title>");
    if (open != std::string::npos && close > open)
        html.replace(open + 7, close - open - 7, HtmlText(kit.title));
    const std::string icon = "href=\"favicon.svg\" type=\"image/svg+xml\"";
    if (const std::size_t at = html.find(icon); at != std::string::npos && !kit.icon.empty()) {
        const std::string type = kit.iconName.ends_with(".png")   ? "image/png"
                                 : kit.iconName.ends_with(".ico") ? "image/x-icon"
                                                                  : "image/svg+xml";
        html.replace(at, icon.size(), "href=\"" + kit.iconName + "\" type=\"" + type + "\"");
    }
    return html;
}

std::string CppSource(const std::vector<uint8_t>& blob) {
    std::string out =
        "// Generated by vaskkit from the default kit (kits/vask); edit that, not this file.\n"
        "#include \"appgen/interview/kit.h\"\n\nnamespace appgen {\n\nnamespace {\n\n"
        "constexpr uint8_t DefaultKit[" +
        std::to_string(blob.size()) + "] = {";
    char hex[8];
    for (std::size_t i = 0; i < blob.size(); ++i) {
        if (i % 16 == 0) out += "\n   ";
        std::snprintf(hex, sizeof hex, " 0x%02X,", blob[i]);
        out += hex;
    }
    out +=
        "\n};\n\n}  // namespace\n\nKitBytes BuiltInKit() {\n    return {DefaultKit, sizeof "
        "DefaultKit};\n}\n\n"
        "}  // namespace appgen\n";
    return out;
}

fs::path OwnDirectory(const char* argv0) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::absolute(argv0).parent_path() : self.parent_path();
}

// Where the released launcher, appgen.child and page are.
struct Parts {
    fs::path programs;
    fs::path web;
};

// --parts names one folder holding all three. Otherwise they are beside vaskkit in a build tree, and
// in an install (a release archive, the Debian package) under bin/../lib/vaskapp and
// bin/../share/vaskapp/web.
Parts FindParts(const std::string& given, const char* argv0) {
    if (!given.empty()) return {given, fs::path(given) / WebDirName};
    const fs::path own = OwnDirectory(argv0);
    std::error_code error;
    if (fs::exists(own / "appgen.child", error)) return {own, own / WebDirName};
    const fs::path prefix = own.parent_path();
    return {prefix / "lib" / "vaskapp", prefix / "share" / "vaskapp" / WebDirName};
}

// The package and the page in a fresh folder beside OUT, moved into OUT only when all is written.
int Build(const std::string& dir, const fs::path& out, const Parts& parts) {
    vaskkit::CompiledKit kit;
    if (!Compile(dir, kit)) return 1;
    std::vector<uint8_t> launcher, child;
    if (!ReadAll(parts.programs / "launcher", launcher) || !ReadAll(parts.programs / "appgen.child", child)) {
        std::fprintf(stderr, "vaskkit: the released launcher and appgen.child are not in %s (see --parts)\n",
                     parts.programs.c_str());
        return 1;
    }
    // The kit rides behind the program, where the program looks for it; the program's own kit (the
    // default one) is in it already, and the package is then the default build's, byte for byte.
    if (std::search(child.begin(), child.end(), kit.blob.begin(), kit.blob.end()) == child.end()) {
        child.insert(child.end(), kit.blob.begin(), kit.blob.end());
        const uint32_t size = static_cast<uint32_t>(kit.blob.size());
        for (int i = 0; i < 4; ++i) child.push_back(static_cast<uint8_t>(size >> 8 * i));
        child.insert(child.end(), formats::KitFooterTag,
                     formats::KitFooterTag + sizeof formats::KitFooterTag);
    }
    std::vector<uint8_t> package;
    if (const std::string why = packer::BuildPackage(launcher, child, kit.music, kit.deviceMask, package);
        !why.empty()) {
        std::fprintf(stderr, "vaskkit: %s\n", why.c_str());
        return 1;
    }

    std::error_code error;
    fs::create_directories(out, error);
    const fs::path staging = out / (".vaskkit-" + std::to_string(getpid()));
    fs::remove_all(staging, error);
    bool ok = fs::create_directory(staging, error) && WriteAll(staging / kit.name, package, true);
    const fs::path& web = parts.web;
    const bool haveWeb = fs::is_regular_file(web / "vaskapp.wasm");
    if (ok && haveWeb) {
        fs::create_directory(staging / "web", error);
        for (const fs::directory_entry& e : fs::directory_iterator(web, error)) {
            const std::string name = e.path().filename();
            if (!e.is_regular_file() || name == "config.json" || name == "kit.bin" || name == "music.mod" ||
                name == "index.html")
                continue;
            ok = ok && fs::copy_file(e.path(), staging / "web" / name, error);
        }
        std::vector<uint8_t> index;
        ok = ok && ReadAll(web / "index.html", index);
        const std::string html = GroupPage(std::string(index.begin(), index.end()), kit);
        ok =
            ok &&
            WriteAll(staging / "web" / "index.html", std::vector<uint8_t>(html.begin(), html.end()), false) &&
            WriteAll(staging / "web" / "kit.bin", kit.blob, false) &&
            WriteAll(staging / "web" / "music.mod", kit.music, false) &&
            (kit.icon.empty() || WriteAll(staging / "web" / kit.iconName, kit.icon, false));
        if (ok) {
            std::string json;
            if (!PageSettings(kit, out / "web" / "config.json", json)) {
                fs::remove_all(staging, error);
                return 1;
            }
            ok = WriteAll(staging / "web" / "config.json", std::vector<uint8_t>(json.begin(), json.end()),
                          false);
        }
    }
    if (ok) {
        fs::remove(out / kit.name, error);
        fs::rename(staging / kit.name, out / kit.name, error);
        ok = !error;
        if (ok && haveWeb) {
            fs::remove_all(out / "web", error);
            fs::rename(staging / "web", out / "web", error);
            ok = !error;
        }
    }
    fs::remove_all(staging, error);
    if (!ok) {
        std::fprintf(stderr, "vaskkit: cannot write into %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: the package and the door (%zu bytes)\n", (out / kit.name).c_str(), package.size());
    if (haveWeb)
        std::printf("%s: the page\n", (out / "web").c_str());
    else
        std::fprintf(stderr, "vaskkit: no page: the released page is not in %s\n", web.c_str());
    return 0;
}

int Main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("vaskkit " VASK_VERSION_TEXT "\n" VASK_LICENCE_TEXT, stdout);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (argc < 3) return Usage();
    const std::string command = argv[1], dir = argv[2];
    std::string out, parts, page, png;
    bool cpp = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--parts") == 0 && i + 1 < argc)
            parts = argv[++i];
        else if (std::strcmp(argv[i], "--cpp") == 0)
            cpp = true;
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc && page.empty()) {
            page = argv[++i];
            // "--page position 2" as two words, as the usage writes it.
            if (page == "position" && i + 1 < argc) page += std::string(" ") + argv[++i];
        } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else
            return Usage();
    }
    if (command == "preview") {
        if (!out.empty() || cpp || (!png.empty() && !page.empty())) return Usage();
        const fs::path child = FindParts(parts, argv[0]).programs / "appgen.child";
        if (!fs::exists(child)) {
            std::fprintf(stderr, "vaskkit: the released appgen.child is not in %s (see --parts)\n",
                         child.parent_path().c_str());
            return 1;
        }
        if (!png.empty()) return vaskkit::PreviewPictures(dir, child, png);
        return vaskkit::PreviewLive(dir, child, page.empty() ? "general" : page);
    }
    if (!page.empty() || !png.empty()) return Usage();
    if (command == "check") {
        if (!out.empty() || !parts.empty() || cpp) return Usage();
        vaskkit::CompiledKit kit;
        return Compile(dir, kit, true) ? 0 : 1;
    }
    if (command == "build") {
        if (out.empty() || cpp) return Usage();
        return Build(dir, out, FindParts(parts, argv[0]));
    }
    if (command == "compile") {
        if (out.empty() || !parts.empty()) return Usage();
        vaskkit::CompiledKit kit;
        if (!Compile(dir, kit)) return 1;
        const std::string text = cpp ? CppSource(kit.blob) : std::string();
        const bool ok = cpp ? WriteAll(out, std::vector<uint8_t>(text.begin(), text.end()), false)
                            : WriteAll(out, kit.blob, false);
        if (!ok) std::fprintf(stderr, "vaskkit: cannot write %s\n", out.c_str());
        return ok ? 0 : 1;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    // No input may end the tool without a word: what the checks above did not foresee is one line.
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vaskkit: %s\n", e.what());
        return 1;
    }
}
