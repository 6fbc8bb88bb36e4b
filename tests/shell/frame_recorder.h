// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Wraps the machine's display for the life of a test scope: calls a hook at every retrace (before
// the frame advances, so it sees what the frame shows) and records every delay.
#include <functional>
#include <vector>

#include "platform/display.h"
#include "platform/machine.h"

namespace vasktest {

class FrameRecorder final : public platform::Display {
  public:
    explicit FrameRecorder(std::function<void(platform::Pc&)> onFrame = {})
        : inner_(platform::machine::AttachedDisplay()), onFrame_(std::move(onFrame)) {
        platform::machine::AttachDisplay(this);
    }
    ~FrameRecorder() override { platform::machine::AttachDisplay(inner_); }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    bool VirtualTime() const override { return inner_->VirtualTime(); }
    bool HasInput() const override { return inner_->HasInput(); }
    void Present(const platform::Pc& pc, platform::PresentMoment moment) override {
        if (moment.reason == platform::PresentReason::Frame && onFrame_) onFrame_(platform::ThePc());
        if (moment.reason == platform::PresentReason::Delay) delays.push_back(moment.us);
        inner_->Present(pc, moment);
    }
    void Wait(const platform::Pc& pc, int64_t deadlineNs) override { inner_->Wait(pc, deadlineNs); }
    void TakeKeys(std::vector<uint16_t>& out) override { inner_->TakeKeys(out); }
    void Tone(uint16_t hz) override { inner_->Tone(hz); }
    void Finish(platform::Pc& pc, const platform::Ending& end) override { inner_->Finish(pc, end); }

    std::vector<uint32_t> delays;  // microseconds

  private:
    platform::Display* inner_;
    std::function<void(platform::Pc&)> onFrame_;
};

}  // namespace vasktest
