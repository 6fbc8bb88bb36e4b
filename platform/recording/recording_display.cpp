// SPDX-License-Identifier: GPL-2.0-or-later
// The recording display: a line for every presentation in the file VASK_RECORD names, on virtual time
// with the key script's keys only, so that a test sees what the program showed and when:
//     <frame> <elapsed us> <reason> <value> <page hash>
// reason: frame, delay, tone (value: how long, in us), key-wait, tick, and finish (value: the exit
// status) last. The page hash (FNV-1a, 16 hex digits) covers all that the screen shows: the visible
// page, the palette, the font, the video mode and the cursor.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/display_support.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

const char* ReasonName(PresentReason reason) {
    switch (reason) {
        case PresentReason::Frame:
            return "frame";
        case PresentReason::Delay:
            return "delay";
        case PresentReason::Tone:
            return "tone";
        case PresentReason::KeyWait:
            return "key-wait";
        case PresentReason::Tick:
            return "tick";
    }
    return "?";
}

class RecordingDisplay final : public Display {
  public:
    RecordingDisplay(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~RecordingDisplay() override { Close(); }

    bool VirtualTime() const override { return true; }
    bool HasInput() const override { return false; }

    void Present(const Pc& pc, PresentMoment moment) override {
        EndOnCaughtSignal();
        Line(pc, ReasonName(moment.reason), moment.us);
        // A run that is killed keeps what it recorded up to its last wait for a key.
        if (moment.reason == PresentReason::KeyWait) std::fflush(file_);
    }

    void Finish(Pc& pc, const Ending& end) override {
        Line(pc, "finish", static_cast<uint64_t>(end.status));
        Close();
    }

  private:
    void Line(const Pc& pc, const char* reason, uint64_t value) {
        if (!file_) return;
        const int written = std::fprintf(
            file_, "%llu %llu %s %llu %016llx\n", static_cast<unsigned long long>(pc.frame),
            static_cast<unsigned long long>(pc.elapsedUs), reason, static_cast<unsigned long long>(value),
            static_cast<unsigned long long>(ScreenHash(pc)));
        if (written < 0 && writeError_ == 0) writeError_ = errno;
    }

    // A recording that could not be written whole must not pass for one.
    void Close() {
        if (!file_) return;
        if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno;
        if (std::fclose(file_) != 0 && writeError_ == 0) writeError_ = errno;
        file_ = nullptr;
        if (writeError_ != 0)
            std::fprintf(stderr, "vaskapp: the recording in %s is incomplete: %s\n", path_.c_str(),
                         std::strerror(writeError_));
    }

    std::FILE* file_;
    std::string path_;
    int writeError_ = 0;
};

}  // namespace

std::unique_ptr<Display> MakeRecordingDisplay(std::string& error) {
    const char* path = EnvValue("VASK_RECORD");
    if (!path) {
        error = "the recording display needs a file to record into: VASK_RECORD=<file>";
        return nullptr;
    }
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        error = std::string("cannot write the recording to ") + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<RecordingDisplay>(file, path);
}

}  // namespace platform
