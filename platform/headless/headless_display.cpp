// The headless display: virtual time, no output but snapshots (and frame images, for animations),
// keys typed from a script only when the program waits for one.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/key_script.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

class HeadlessDisplay final : public Display {
  public:
    HeadlessDisplay(std::deque<uint16_t> keys, std::string snapshotDir, std::string framesDir)
        : keys_(std::move(keys)), snapshots_(std::move(snapshotDir)), framesDir_(std::move(framesDir)) {}

    void WaitRetrace(Pc& pc) override {
        ++pc.frame;
        pc.elapsedUs = (pc.elapsedUs / FrameMicroseconds + 1) * FrameMicroseconds;
        if (!framesDir_.empty()) WriteFrame(pc);
    }

    void Delay(Pc& pc, uint32_t us) override { pc.elapsedUs += us; }

    void PumpKeys(Pc& pc, KeyWait how) override {
        if (!KeyBufferEmpty() || how == KeyWait::Peek) return;
        if (how == KeyWait::Poll && pc.emptyPolls < 2) return;
        snapshots_.Take(pc);
        if (keys_.empty()) {
            std::fprintf(stderr, "vaskapp: the key script is used up and the program waits for a key\n");
            ExitProgram(3);
        }
        PushKey(keys_.front());
        keys_.pop_front();
    }

    void Tone(Pc& pc, uint16_t, uint32_t ms) override { pc.elapsedUs += uint64_t{ms} * 1000; }

    void Finish(Pc& pc, int) override {
        if (finished_) return;
        finished_ = true;
        snapshots_.Take(pc);
    }

  private:
    // The picture shown from this retrace on, named by the frame time, so that the gaps of delays
    // (a held title) show in the numbering.
    void WriteFrame(const Pc& pc) {
        if (!framesDirMade_) {
            std::error_code ignored;
            std::filesystem::create_directories(framesDir_, ignored);
            framesDirMade_ = true;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%06llu.png",
                      static_cast<unsigned long long>(pc.elapsedUs / FrameMicroseconds));
        if (!WritePngSnapshot(pc, framesDir_ + name) && !frameErrorShown_) {
            std::fprintf(stderr, "vaskapp: cannot write frame images into %s\n", framesDir_.c_str());
            frameErrorShown_ = true;
        }
    }

    std::deque<uint16_t> keys_;
    SnapshotSeries snapshots_;
    std::string framesDir_;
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
