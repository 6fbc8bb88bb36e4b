// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/launcher/launcher_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "launcher/package.h"
#include "launcher/run_sequence.h"
#include "tools/modgen/mod_writer.h"

namespace launchertest {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. When the file cannot be opened, the stream yields nothing and
// the result is empty, which the tests use to check that a run file was never written.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any earlier content, so writing a shorter file over a longer one leaves no old tail
// behind.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Sorted so that tests can compare the listing with a fixed vector whatever order the directory
// iterator returns.
std::vector<std::string> DirectoryEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable array
    // rather than a string literal.
    char name[] = "/tmp/vask-launcher-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp");
    path = name;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ec;
    // Gives the owner full rights back first, so remove_all can still enter and empty a directory
    // whose permissions a test has taken away. The error_code overloads keep the destructor from
    // throwing.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// The old directory is saved before the change. Declare this after the ScratchDirectory it enters,
// so the old directory is restored before the scratch one is removed.
WorkingDirectory::WorkingDirectory(const std::string& path) : saved(fs::current_path().string()) {
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    fs::current_path(saved);
}

Bytes BuildPackage(const PackageLayout& layout) {
    // Every byte up to and including the header starts as 0x90 filler. The header is then encoded
    // at PayloadOffset over the last PayloadHeaderBytes of it.
    Bytes package(formats::PayloadOffset + formats::PayloadHeaderBytes, 0x90);
    formats::EncodePayloadHeader({layout.childLength, layout.deviceMask},
                                 package.data() + formats::PayloadOffset);
    package.insert(package.end(), layout.child.begin(), layout.child.end());
    // childLength is written as given and is never compared with child.size(), so a layout can
    // state a length that disagrees with the bytes behind it.
    if (layout.separator) package.push_back(formats::PayloadSeparator);
    package.insert(package.end(), layout.music.begin(), layout.music.end());
    return package;
}

void WriteReleasePackage(const std::string& vaskapp, const PackageLayout& layout, const std::string& path) {
    // Only the packaged program's first PayloadOffset bytes are kept, and its own payload is
    // dropped. The filler prefix of the built package is then skipped, so only the header and what
    // follows it are appended.
    Bytes package = ReadFile(vaskapp);
    package.resize(formats::PayloadOffset);
    const Bytes payload = BuildPackage(layout);
    package.insert(package.end(), payload.begin() + formats::PayloadOffset, payload.end());
    WriteFile(path, package);
    // Replaces the mode with 0700, so only the owner can run the written package.
    fs::permissions(path, fs::perms::owner_all);
}

Bytes EvidenceChild(const std::string& evidence, const std::string& extra) {
    // Records the working directory, $0 and a copy of the file named by VASK_START_PAGE. Any
    // `extra` commands run just before the fixed exit status 7. The evidence path sits inside
    // single quotes, so it must not itself contain one.
    return ToBytes(
        "#!/bin/sh\n"
        "pwd > '" +
        evidence +
        "/cwd'\n"
        "echo \"$0\" > '" +
        evidence +
        "/argv0'\n"
        "cp \"$VASK_START_PAGE\" '" +
        evidence + "/page'\n" + extra + "exit 7\n");
}

std::vector<std::string> PlayerCalls;
int PlayerResult = launcher::MusicPlaying;

launcher::MusicPlayer RecordingPlayer() {
    // Every new recording player starts with an empty log. PlayerResult is not reset here, so a
    // test that changes it must set it back itself.
    PlayerCalls.clear();
    launcher::MusicPlayer player;
    player.initPlayer = [] { PlayerCalls.push_back("init"); };
    player.setChannelVolumes = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        PlayerCalls.push_back("volumes " + std::to_string(a) + " " + std::to_string(b) + " " +
                              std::to_string(c) + " " + std::to_string(d));
    };
    // Only the file name is logged, so the random run directory path does not show up in the
    // expected call text. The preset PlayerResult is stored as the outcome.
    player.playModule = [](const char* file, int mode, int effects, int rate, int device, int* result) {
        PlayerCalls.push_back("play " + fs::path(file).filename().string() + " " + std::to_string(mode) +
                              " " + std::to_string(effects) + " " + std::to_string(rate) + " " +
                              std::to_string(device));
        *result = PlayerResult;
    };
    player.stopPlayer = [] { PlayerCalls.push_back("stop"); };
    return player;
}

namespace {

// Standard input from a file holding `input`, standard output into a file, for one call.
struct Redirection {
    Redirection(const std::string& input, const std::string& scratch) : outPath(scratch + "/stdout") {
        const std::string inPath = scratch + "/stdin";
        WriteFile(inPath, ToBytes(input));
        // Flushed before the descriptors are swapped, so output still buffered from before goes to
        // the real standard output and not into the capture file.
        std::fflush(stdout);
        savedIn = dup(0);
        savedOut = dup(1);
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
    }
    // Flushes first, so output the launcher left in the stdio buffer lands in the capture file
    // before descriptor 1 points back at the terminal.
    ~Redirection() {
        std::fflush(stdout);
        dup2(savedIn, 0);
        dup2(savedOut, 1);
        close(savedIn);
        close(savedOut);
    }
    std::string Output() {
        std::fflush(stdout);
        const Bytes bytes = ReadFile(outPath);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string outPath;
    int savedIn;
    int savedOut;
};

}  // namespace

LauncherRun RunLauncherOn(const std::string& package, const std::string& input,
                          const launcher::MusicPlayer& player, bool door) {
    // io is declared before redirection, so the descriptors are restored before the directory
    // holding the stdin and stdout files is removed. The output is read while both still exist.
    ScratchDirectory io;
    Redirection redirection(input, io.path);
    const int status = launcher::RunLauncher(package.c_str(), player, door);
    return {status, redirection.Output()};
}

LauncherRun RunLauncherForked(const std::string& package, const std::string& input, void (*prepare)()) {
    ScratchDirectory io;
    Redirection redirection(input, io.path);
    // The child inherits the redirected descriptors 0 and 1. `prepare` therefore changes limits
    // only in the child, and the child's output still lands in the capture file.
    const pid_t pid = fork();
    if (pid == 0) {
        prepare();
        const int status = launcher::RunLauncher(package.c_str(), RecordingPlayer());
        std::fflush(stdout);
        // _exit does not flush stdio or unwind, hence the flush above. It also keeps the child's
        // copy of io from deleting the scratch directory that the parent still reads.
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, for example by a limit that `prepare` set, reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, redirection.Output()};
}

Bytes SmallModule(int rows, int speed) {
    modgen::Module m;
    m.title = "test";
    modgen::Instrument& tone = m.instruments[0];
    tone.name = "square";
    // A square wave with a 16-sample period: 8 samples at -100, then 8 at +100. The loop covers
    // all 64 samples.
    for (int i = 0; i < 64; ++i) tone.data.push_back(static_cast<int8_t>((i / 8) % 2 ? 100 : -100));
    tone.volume = 64;
    tone.loopStart = 0;
    tone.loopLength = 64;
    modgen::Pattern p{};
    for (int row = 0; row < rows; row += 4) {
        // For SmallModule(32, 6), notes fall on rows 0, 4, …, 28 with Period arguments 12 to 19,
        // and row 31 gets the break.
        p[row][0] = {1, modgen::Period(12 + (row / 4) % 12), 0, 0};
        p[row + 2][0] = {0, 0, 0xC, 0};  // silence between the notes gives the envelope a shape
    }
    // Effect F on channel 1 of row 0 sets the speed in ticks per row.
    p[0][1] = {0, 0, 0xF, static_cast<uint8_t>(speed)};
    if (rows < modgen::Rows) p[rows - 1][1] = {0, 0, 0xD, 0};  // pattern break: a shorter song
    m.patterns.push_back(p);
    m.order = {0};
    const Bytes bytes = modgen::WriteModule(m);
    return bytes;
}

}  // namespace launchertest
