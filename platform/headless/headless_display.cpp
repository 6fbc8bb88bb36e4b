// SPDX-License-Identifier: GPL-2.0-or-later
// The headless display: virtual time, no output but snapshots (and frame images, for animations),
// keys typed from a script only when the program waits for one.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/key_script.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

class HeadlessDisplay final : public Display {
  public:
    HeadlessDisplay(std::deque<uint16_t> keys, std::string snapshotDir, std::string framesDir)
        : keys_(std::move(keys)), snapshots_(std::move(snapshotDir)), framesDir_(std::move(framesDir)) {}

    void WaitRetrace(Pc& pc) override {
        EndOnSignal();
        WriteFrame(pc);
        ++pc.frame;
        pc.elapsedUs = (pc.elapsedUs / FrameMicroseconds + 1) * FrameMicroseconds;
        pictureFrame_ = pc.elapsedUs / FrameMicroseconds;
    }

    void Delay(Pc& pc, uint32_t us) override {
        EndOnSignal();
        WriteFrame(pc);
        pc.elapsedUs += us;
        pictureFrame_ = (pc.elapsedUs + FrameMicroseconds - 1) / FrameMicroseconds;
    }

    void PumpKeys(Pc& pc, KeyWait how) override {
        EndOnSignal();
        if (!KeyBufferEmpty() || how == KeyWait::Peek) return;
        if (how == KeyWait::Poll && pc.emptyPolls < 2) return;
        snapshots_.Take(pc);
        WriteFrame(pc);
        if (keys_.empty()) {
            std::fprintf(stderr, "vaskapp: the key script is used up and the program waits for a key\n");
            ExitProgram(3);
        }
        PushKey(keys_.front());
        keys_.pop_front();
    }

    void Tone(Pc& pc, uint16_t, uint32_t ms) override { Delay(pc, ms * 1000); }

    void Finish(Pc& pc, int) override {
        if (finished_) return;
        finished_ = true;
        snapshots_.Take(pc);
        WriteFrame(pc);
    }

  private:
    // A terminating signal ends the program at its next wait, as in the other displays.
    static void EndOnSignal() {
        if (const int signal = TakeEndingSignal()) ExitProgram(128 + signal);
    }

    // The picture as the program leaves it when it waits, named by the frame from which the screen
    // shows it: what is drawn right after a retrace shows in that frame, what is drawn after a delay
    // from the next one. A picture held by a delay (the title) thus shows as a gap in the numbers;
    // a later picture for the same frame replaces the earlier one.
    void WriteFrame(const Pc& pc) {
        if (framesDir_.empty()) return;
        if (!framesDirMade_) {
            std::error_code ignored;
            std::filesystem::create_directories(framesDir_, ignored);
            framesDirMade_ = true;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(pictureFrame_));
        if (!WritePngSnapshot(pc, framesDir_ + name) && !frameErrorShown_) {
            std::fprintf(stderr, "vaskapp: cannot write frame images into %s\n", framesDir_.c_str());
            frameErrorShown_ = true;
        }
    }

    std::deque<uint16_t> keys_;
    SnapshotSeries snapshots_;
    std::string framesDir_;
    uint64_t pictureFrame_ = 0;
    bool framesDirMade_ = false;
    bool frameErrorShown_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay(HeadlessOptions options) {
    const KeyScript script = ParseKeyScript(options.keys);
    std::deque<uint16_t> keys(script.keys.begin(), script.keys.end());
    return std::make_unique<HeadlessDisplay>(std::move(keys), std::move(options.snapshotDir),
                                             std::move(options.framesDir));
}

}  // namespace platform
