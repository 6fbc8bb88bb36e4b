// SPDX-License-Identifier: GPL-2.0-or-later
// packer: joins the launcher, the ApplicationGenerator and a music module into one executable.
//   packer --launcher FILE --child FILE --music FILE [--mask BITS] --output FILE
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packer/pack.h"

namespace {

bool ReadAll(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: packer --launcher FILE --child FILE --music FILE [--mask BITS] --output FILE\n"
                 "  --mask: device menu entries, bit 0 SoundBlaster, 1 PC speaker, 2 Sound Source, 3 None"
                 " (default 0x000F)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* paths[4] = {};  // launcher, child, music, output
    const char* const options[4] = {"--launcher", "--child", "--music", "--output"};
    unsigned long mask = 0x000F;
    for (int i = 1; i + 1 < argc; i += 2) {
        bool known = false;
        for (int k = 0; k < 4; ++k)
            if (std::strcmp(argv[i], options[k]) == 0) paths[k] = argv[i + 1], known = true;
        if (std::strcmp(argv[i], "--mask") == 0) {
            char* end;
            mask = std::strtoul(argv[i + 1], &end, 0);
            known = *end == 0 && mask <= 0xFFFF;
        }
        if (!known) return Usage();
    }
    if (argc % 2 == 0) return Usage();
    for (const char* path : paths)
        if (!path) return Usage();
    std::vector<uint8_t> parts[3];
    for (int k = 0; k < 3; ++k)
        if (!ReadAll(paths[k], parts[k])) {
            std::fprintf(stderr, "packer: cannot read %s\n", paths[k]);
            return 1;
        }
    std::vector<uint8_t> package;
    const std::string error =
        packer::BuildPackage(parts[0], parts[1], parts[2], static_cast<uint16_t>(mask), package);
    if (!error.empty()) {
        std::fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    const std::string temporary = std::string(paths[3]) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    const bool written = out && std::fwrite(package.data(), 1, package.size(), out) == package.size();
    if (!out || std::fclose(out) != 0 || !written || chmod(temporary.c_str(), 0755) != 0 ||
        std::rename(temporary.c_str(), paths[3]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "packer: cannot write %s\n", paths[3]);
        return 1;
    }
    return 0;
}
