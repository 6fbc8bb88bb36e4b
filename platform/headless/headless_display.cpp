// SPDX-License-Identifier: GPL-2.0-or-later
// The headless display: snapshots at every key wait and at the end, a frame image at every wait.
#include "platform/headless/headless_display.h"

#include <cstdio>

#include "platform/display_support.h"

namespace platform {

namespace {

class HeadlessDisplay final : public Display {
  public:
    explicit HeadlessDisplay(HeadlessOptions options)
        : snapshots_(std::move(options.snapshotDir), options.picture),
          framesDir_(std::move(options.framesDir)),
          picture_(options.picture) {}

    bool VirtualTime() const override { return true; }
    bool HasInput() const override { return false; }

    void Present(const Pc& pc, PresentMoment moment) override {
        // A terminating signal ends the program at its next wait, as in the other displays.
        EndOnCaughtSignal();
        if (moment.reason == PresentReason::KeyWait) snapshots_.Take(pc);
        WriteFrame(pc);
    }

    void Finish(Pc& pc, const Ending&) override {
        snapshots_.Take(pc);
        WriteFrame(pc);
    }

  private:
    // The picture as the program leaves it when it waits, named by the frame from which the screen
    // shows it: what is drawn right after a retrace shows in that frame, what is drawn after a delay
    // from the next one. A picture held by a delay (the title) thus shows as a gap in the numbers;
    // a later picture for the same frame replaces the earlier one.
    void WriteFrame(const Pc& pc) {
        if (framesDir_.empty() || !picture_) return;
        if (!framesDirMade_) {
            MakeDirectories(framesDir_);
            framesDirMade_ = true;
        }
        const uint64_t shownFrom = (pc.elapsedUs + FrameMicroseconds - 1) / FrameMicroseconds;
        char name[32];
        std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(shownFrom));
        if (!picture_(pc, framesDir_ + name) && !frameErrorShown_) {
            std::fprintf(stderr, "vaskapp: cannot write frame images into %s\n", framesDir_.c_str());
            frameErrorShown_ = true;
        }
    }

    SnapshotSeries snapshots_;
    std::string framesDir_;
    PictureWriter picture_;
    bool framesDirMade_ = false;
    bool frameErrorShown_ = false;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay(HeadlessOptions options) {
    return std::make_unique<HeadlessDisplay>(std::move(options));
}

}  // namespace platform
