// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Wraps the machine's display for the life of a test scope: calls a hook at every retrace (before
// the frame advances, so it sees what the frame shows) and records every delay.
#include <functional>
#include <vector>

#include "platform/display.h"

namespace vasktest {

class FrameRecorder final : public platform::Display {
  public:
    explicit FrameRecorder(std::function<void(platform::Pc&)> onFrame = {})
        : inner_(platform::ThePc().display), onFrame_(std::move(onFrame)) {
        platform::ThePc().display = this;
    }
    ~FrameRecorder() override { platform::ThePc().display = inner_; }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void WaitRetrace(platform::Pc& pc) override {
        if (onFrame_) onFrame_(pc);
        inner_->WaitRetrace(pc);
    }
    void Delay(platform::Pc& pc, uint32_t us) override {
        delays.push_back(us);
        inner_->Delay(pc, us);
    }
    void PumpKeys(platform::Pc& pc, platform::KeyWait how) override { inner_->PumpKeys(pc, how); }
    void Tone(platform::Pc& pc, uint16_t hz, uint32_t ms) override { inner_->Tone(pc, hz, ms); }
    void Finish(platform::Pc& pc, int status) override { inner_->Finish(pc, status); }

    std::vector<uint32_t> delays;  // microseconds

  private:
    platform::Display* inner_;
    std::function<void(platform::Pc&)> onFrame_;
};

}  // namespace vasktest
