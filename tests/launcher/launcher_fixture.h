// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Helpers for the launcher tests: packages built from the layout, a scratch working directory, a
// recording stand-in for the music player and runs of the launcher with captured output.
#include <stdint.h>

#include <string>
#include <vector>

#include "launcher/music_player.h"

namespace launchertest {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ToBytes(const std::string& text);
std::vector<std::string> DirectoryEntries(const std::string& path);

// A fresh directory under /tmp, removed with everything in it at the end of the scope.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    std::string path;
};

// Makes `path` the working directory for the scope.
struct WorkingDirectory {
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    std::string saved;
};

struct PackageLayout {
    uint32_t childLength = 0;  // as written into the header
    uint16_t deviceMask = 0x000F;
    Bytes child;  // the bytes behind the header
    bool separator = true;
    Bytes music;
};

// The launcher part (16884 filler bytes), then the payload as the layout gives it.
Bytes BuildPackage(const PackageLayout& layout);

// The same payload behind the real launcher part of the packaged program `vaskapp`, written as an
// executable to `path`.
void WriteReleasePackage(const std::string& vaskapp, const PackageLayout& layout, const std::string& path);

// A child script that leaves what it saw (working directory, start page, arguments) in `evidence`.
Bytes EvidenceChild(const std::string& evidence, const std::string& extra = "");

// Calls of the music player, in order, as text: "init", "volumes 255 255 255 255",
// "play <file name> 4 0 10000 <device>", "stop".
extern std::vector<std::string> PlayerCalls;
extern int PlayerResult;  // what the stand-in's PlayModule reports
launcher::MusicPlayer RecordingPlayer();

struct LauncherRun {
    int status;
    std::string output;
};

// Runs the whole launcher in this process on `package`, with `input` as standard input and standard
// output captured.
LauncherRun RunLauncherOn(const std::string& package, const std::string& input,
                          const launcher::MusicPlayer& player, bool door = false);

// The same in a forked process, after `prepare` ran there (for resource limits).
LauncherRun RunLauncherForked(const std::string& package, const std::string& input, void (*prepare)());

// A small complete module: one pattern of notes on one looping instrument.
Bytes SmallModule(int rows = 64, int speed = 6);

}  // namespace launchertest
