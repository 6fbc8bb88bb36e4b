// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/vaskkit/preview.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/vaskkit/kit_compiler.h"

extern char** environ;

namespace fs = std::filesystem;

namespace vaskkit {

namespace {

// A scratch folder that goes with its owner.
struct Scratch {
    fs::path path;
    Scratch() {
        char name[] = "/tmp/vaskkit-preview-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Replaced whole: the page's program may read the file at any moment.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path part = path.string() + ".new";
    std::FILE* f = std::fopen(part.c_str(), "wbe");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written && std::rename(part.c_str(), path.c_str()) == 0) return true;
    std::remove(part.c_str());
    return false;
}

// The kit compiled into scratch/kit.bin; false when it has faults (the first in firstFault, all of them
// printed unless quiet).
bool CompileInto(const std::string& kitDir, const fs::path& scratch, std::string* firstFault = nullptr) {
    CompiledKit kit;
    const std::vector<std::string> faults = CompileKit(kitDir, kit);
    if (!firstFault)
        for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    if (!faults.empty()) {
        if (firstFault) *firstFault = faults.front();
        return false;
    }
    if (!WriteFile(scratch / "kit.bin", kit.blob)) {
        std::fprintf(stderr, "vaskkit: cannot write into %s\n", scratch.c_str());
        return false;
    }
    return true;
}

// The child on one page, with the settings added to this environment; -1 when it cannot start.
pid_t StartChild(const fs::path& child, const std::vector<std::string>& settings, bool quiet = false) {
    std::vector<std::string> texts;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced) texts.push_back(entry);
    }
    texts.insert(texts.end(), settings.begin(), settings.end());
    std::vector<char*> env;
    env.reserve(texts.size() + 1);
    for (std::string& t : texts) env.push_back(t.data());
    env.push_back(nullptr);
    std::string path = child.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PictureName(const std::string& page) {
    std::string name = page;
    for (char& c : name)
        if (c == ' ') c = '-';
    return name + ".png";
}

}  // namespace

int PreviewPictures(const std::string& kitDir, const fs::path& child, const fs::path& outDir) {
    Scratch scratch;
    if (scratch.path.empty() || !CompileInto(kitDir, scratch.path)) return 1;
    std::error_code error;
    fs::create_directories(outDir, error);
    const fs::path keys = scratch.path / "keys";
    if (!WriteFile(keys, {'{', 'E', 's', 'c', '}', '\n'})) return 1;
    std::vector<std::string> pages = {"title", "general", "essay", "menu"};
    for (int position = 1; position <= 7; ++position) pages.push_back("position " + std::to_string(position));
    pages.insert(pages.end(), {"closing", "credits"});
    int written = 0;
    bool positionsEnded = false;
    for (const std::string& page : pages) {
        const fs::path shots = scratch.path / "shots";
        fs::remove_all(shots, error);
        const bool position = page.rfind("position ", 0) == 0;
        if (position && positionsEnded) continue;
        const pid_t pid = StartChild(child,
                                     {"VASK_DISPLAY=headless", "VASK_PREVIEW=" + page,
                                      "VASK_KIT=" + (scratch.path / "kit.bin").string(),
                                      "VASK_KEYS=" + keys.string(), "VASK_SNAPSHOTS=" + shots.string()},
                                     position);
        if (pid < 0) {
            std::fprintf(stderr, "vaskkit: cannot start %s\n", child.c_str());
            return 1;
        }
        const int status = WaitFor(pid);
        // A position the kit does not have ends the positions (the child says "no page").
        if (status == 2 && position) {
            positionsEnded = true;
            continue;
        }
        fs::path last;
        for (const fs::directory_entry& e : fs::directory_iterator(shots, error))
            if (e.path().extension() == ".png" && e.path() > last) last = e.path();
        if (status != 0 || last.empty() ||
            !fs::copy_file(last, outDir / PictureName(page), fs::copy_options::overwrite_existing, error)) {
            std::fprintf(stderr, "vaskkit: no picture of the %s page (status %d)\n", page.c_str(), status);
            return 1;
        }
        ++written;
    }
    std::printf("%s: %d pages\n", outDir.c_str(), written);
    return 0;
}

int PreviewLive(const std::string& kitDir, const fs::path& child, const std::string& page) {
    Scratch scratch;
    if (scratch.path.empty()) return 1;
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        inotify_add_watch(watch, kitDir.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
        std::fprintf(stderr, "vaskkit: cannot watch %s for changes\n", kitDir.c_str());
        return 1;
    }
    // The window where there is a desktop; the terminal otherwise (or as VASK_DISPLAY says). The page's
    // program stays up: each save leaves the kit and the state for it to draw, and it draws them in place.
    const fs::path state = scratch.path / "state";
    std::vector<std::string> settings = {"VASK_PREVIEW=" + page,
                                         "VASK_KIT=" + (scratch.path / "kit.bin").string(),
                                         "VASK_PREVIEW_STATE=" + state.string()};
    const char* display = std::getenv("VASK_DISPLAY");
    if (!(display && *display) && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")))
        settings.push_back("VASK_DISPLAY=window");
    pid_t pid = -1;
    for (unsigned serial = 0;; ++serial) {
        std::string fault;
        // Until a kit compiled once its faults are printed; later ones show over its page.
        const bool compiled = CompileInto(kitDir, scratch.path, pid > 0 ? &fault : nullptr);
        std::string shown = page, cell = "0:0";
        // A picture's fault on the page that draws the picture, at its cell.
        if (!compiled && pid > 0)
            if (const auto place = PlaceOfFault(kitDir, fault, page)) {
                shown = place->page;
                cell = std::to_string(place->row) + ":" + std::to_string(place->column);
            }
        std::string text = std::to_string(serial);
        for (const std::string* line : {&shown, &cell, &fault}) text.append("\n").append(*line);
        text += '\n';
        if ((compiled || pid > 0) && !WriteFile(state, std::vector<uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "vaskkit: cannot write into %s\n", scratch.path.c_str());
            if (pid > 0) {
                kill(pid, SIGTERM);
                WaitFor(pid);
            }
            return 1;
        }
        if (compiled && pid < 0) {
            pid = StartChild(child, settings);
            if (pid < 0) {
                std::fprintf(stderr, "vaskkit: cannot start %s\n", child.c_str());
                return 1;
            }
        } else if (pid < 0) {
            std::fprintf(stderr, "vaskkit: the page comes up when the kit is mended and saved\n");
        }
        // A saved file of the kit, or the page's end (a key typed in it).
        for (bool changed = false; !changed;) {
            pollfd ready = {watch, POLLIN, 0};
            const int n = poll(&ready, 1, pid > 0 ? 100 : -1);
            if (n > 0) {
                alignas(inotify_event) char events[4096];
                changed = read(watch, events, sizeof events) > 0;
            } else if (pid > 0) {
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
    }
}

}  // namespace vaskkit
