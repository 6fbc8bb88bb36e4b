// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/door_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "door/session_log.h"
#include "inbox/application_check.h"
#include "inbox/limits.h"

namespace inbox {

namespace {

constexpr int LookEveryMs = 2000;
// A file that no close event announced counts as complete once it has not changed for this long.
constexpr int QuietSeconds = 2;
constexpr off_t LogTailBytes = 256 * 1024;
constexpr size_t MaxCallers = 1000;

bool ReadFile(int folder, const std::string& name, std::string& bytes, struct stat& info) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              info.st_size <= static_cast<off_t>(MaxApplicationBytes);
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        ok = ::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    ::close(fd);
    return ok;
}

// The handle from the title line, for a door whose kit differs from the page's.
std::string TitleHandle(const std::string& bytes) {
    constexpr std::string_view Title = "\r\n\xB3 Application for ";
    const size_t at = bytes.find(Title);
    if (at == std::string::npos) return {};
    const size_t end = bytes.find("\r\n", at + 2);
    std::string handle = bytes.substr(at + Title.size(), end - at - Title.size());
    while (!handle.empty() && handle.back() == ' ') handle.pop_back();
    return handle;
}

}  // namespace

bool IsApplicationFileName(const std::string& name) {
    if (name.size() < 5 || name[0] == '.' || name[0] == '-') return false;
    const std::string ending = name.substr(name.size() - 4);
    if (ending == ".APP") return true;
    return ending[0] == '.' && ending[1] == 'A' && ending[2] >= '0' && ending[2] <= '9' && ending[3] >= '0' &&
           ending[3] <= '9' && ending != ".A00";
}

DoorWatch::DoorWatch(std::string outFolder, std::string doorLog, Store store, Intake& intake,
                     std::function<void(const std::string&)> log)
    : outFolder_(std::move(outFolder)),
      doorLog_(std::move(doorLog)),
      store_(std::move(store)),
      intake_(intake),
      log_(std::move(log)) {}

DoorWatch::~DoorWatch() {
    Stop();
}

bool DoorWatch::Start(std::string& why) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0 || pipe2(wakePipe_, O_CLOEXEC) != 0 ||
        inotify_add_watch(inotify_, outFolder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        why = "cannot watch " + outFolder_ + ": " + std::strerror(errno);
        return false;
    }
    // A log that is already long: only what comes from now on is read, and the last lines.
    struct stat info {};
    if (!doorLog_.empty() && ::stat(doorLog_.c_str(), &info) == 0 && info.st_size > LogTailBytes)
        logRead_ = info.st_size - LogTailBytes;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DoorWatch::Stop() {
    if (thread_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &stop, 1);
        thread_.join();
    }
    for (int* fd : {&inotify_, &wakePipe_[0], &wakePipe_[1]})
        if (*fd >= 0) ::close(*fd), *fd = -1;
}

void DoorWatch::Look(const std::string& name, bool closed) {
    if (!IsApplicationFileName(name) || taken_.count(name)) return;
    const int folder = ::open(outFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    std::string bytes;
    struct stat info {};
    const bool read = ReadFile(folder, name, bytes, info);
    ::close(folder);
    if (!read) return;
    // The door writes its file in a few steps: it counts once it is closed, whole, or quiet.
    const CheckedApplication checked = CheckApplication(bytes);
    const bool quiet = std::time(nullptr) - info.st_mtime >= QuietSeconds;
    if (!(closed || quiet || checked.ok) || bytes.size() < 2 ||
        bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return;
    if (store_.HasOutFile(name)) {
        taken_.insert(name);
        return;
    }
    NewApplication application;
    application.source = "door";
    application.outFile = name;
    application.fileName = name;
    application.handle = checked.ok ? checked.handle : TitleHandle(bytes);
    if (application.handle.empty()) return;  // not an application file, or not whole yet
    for (const std::string& position : checked.positions)
        application.positions += (application.positions.empty() ? "" : "\n") + position;
    application.body = std::move(bytes);
    if (const auto caller = callers_.find(name); caller != callers_.end()) {
        application.node = caller->second.first;
        application.alias = caller->second.second;
    }
    taken_.insert(name);
    intake_.Submit(std::move(application), nullptr);
}

void DoorWatch::Rescan() {
    DIR* folder = ::opendir(outFolder_.c_str());
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
    ::closedir(folder);
    for (const std::string& name : names) Look(name, false);
}

void DoorWatch::ReadDoorLog() {
    if (doorLog_.empty()) return;
    const int fd = ::open(doorLog_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size < logRead_) logRead_ = 0;  // rotated
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof buffer, logRead_ + static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    const size_t complete = text.rfind('\n');
    if (complete == std::string::npos) return;
    logRead_ += static_cast<off_t>(complete + 1);
    for (size_t at = 0; at <= complete;) {
        const size_t end = text.find('\n', at);
        int node = 0;
        std::string alias, fileName;
        if (door::ParseWrittenFileLine(std::string_view(text).substr(at, end - at), node, alias, fileName) &&
            callers_.size() < MaxCallers)
            callers_[fileName] = {node, alias};
        at = end + 1;
    }
}

// A log line may come before or after its file is stored: it is kept until a stored file takes it.
void DoorWatch::GiveCallers() {
    for (auto it = callers_.begin(); it != callers_.end();)
        it = store_.SetDoorCaller(it->first, it->second.first, it->second.second) ? callers_.erase(it)
                                                                                  : std::next(it);
    if (callers_.size() >= MaxCallers) callers_.clear();
}

void DoorWatch::Run() {
    Rescan();
    ReadDoorLog();
    alignas(inotify_event) char events[4096];
    for (;;) {
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, LookEveryMs);
        if (fds[0].revents) return;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            ssize_t length;
            while ((length = ::read(inotify_, events, sizeof events)) > 0) {
                for (char* at = events; at < events + length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    if (event->len > 0)
                        Look(event->name, (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0);
                    at += sizeof(inotify_event) + event->len;
                }
            }
        } else {
            Rescan();
        }
        ReadDoorLog();
        GiveCallers();
    }
}

}  // namespace inbox
