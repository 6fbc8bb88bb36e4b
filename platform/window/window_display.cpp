// SPDX-License-Identifier: GPL-2.0-or-later
// The window display: the VGA picture of the machine in an SDL window, at the 70 Hz frame clock in
// real time. A key script's keys are typed the way the headless display types them (when the program
// waits for a key), so that a script gives the same run in both; keys typed in the window follow.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/key_script.h"
#include "platform/window/sdl_presenter.h"

namespace platform {

namespace {

// The window was closed: like a terminal that went away, the program ends at once.
constexpr int ClosedStatus = 1;

class WindowDisplay final : public Display {
  public:
    WindowDisplay(std::deque<uint16_t> script, WindowSettings settings)
        : script_(std::move(script)), settings_(settings) {}

    bool Open(std::string& error) { return presenter_.Open(settings_, epoch_, error); }

    void Start(Pc& pc) override { presenter_.Publish(pc); }

    void WaitRetrace(Pc& pc) override {
        Present(pc);
        const uint64_t next = FrameAt(epoch_, Clock::now()) + 1;
        std::this_thread::sleep_until(FrameStart(epoch_, next));
        pc.frame = next;
        pc.elapsedUs = next * FrameMicroseconds;
        timePassed_ = true;
    }

    void Delay(Pc& pc, uint32_t us) override {
        Present(pc);
        presenter_.WaitForClose(Clock::now() + std::chrono::microseconds(us));
        Tick(pc);
        Present(pc);
        timePassed_ = true;
    }

    void PumpKeys(Pc& pc, KeyWait how) override {
        Present(pc);
        if (!KeyBufferEmpty() || how == KeyWait::Peek) return;
        const bool idle = !timePassed_;
        timePassed_ = false;
        if (how == KeyWait::Poll && pc.emptyPolls < 2) return;
        if (!script_.empty()) {
            PushKey(script_.front());
            script_.pop_front();
            return;
        }
        // A poll repeated with no time passing in between is a wait for a key: it sleeps to the next
        // frame (or the next typed key) instead of spinning.
        if (how == KeyWait::Poll) {
            if (idle) Idle(pc);
            return;
        }
        while (KeyBufferEmpty()) Idle(pc);
    }

    void Tone(Pc& pc, uint16_t hz, uint32_t ms) override {
        Present(pc);
        presenter_.SetTone(hz);
        presenter_.WaitForClose(Clock::now() + std::chrono::milliseconds(ms));
        presenter_.SetTone(0);
        Tick(pc);
        timePassed_ = true;
    }

    // The last screen (the credits, or the message of a failed application file) stays in the window
    // until a key typed from now on, as it would stay on the monitor; a closed window ends at once.
    // A failure's report shows in the title, so that it is seen without a terminal.
    void Finish(Pc& pc, int) override {
        presenter_.Publish(pc);
        if (!presenter_.closed() && !TakeEndingSignal()) {
            const char* report = ExitReport();
            presenter_.SetTitle(report ? std::string(report) + " (ended: press a key)" : EndedWindowTitle);
            std::deque<uint16_t> earlier;
            presenter_.TakeKeys(earlier);
            std::deque<uint16_t> typed;
            while (typed.empty() && !presenter_.closed() && !TakeEndingSignal()) {
                presenter_.WaitForInput(Clock::now() + std::chrono::seconds(1));
                presenter_.TakeKeys(typed);
            }
        }
        presenter_.Close();
    }

  private:
    // Shows the machine as it is now, moves typed keys into the BIOS buffer once the script is used
    // up (the script types ahead, the keyboard follows), ends on a closed window.
    void Present(Pc& pc) {
        presenter_.Publish(pc);
        presenter_.TakeKeys(typed_);
        if (script_.empty()) {
            while (!typed_.empty() && PushKey(typed_.front())) typed_.pop_front();
        }
        if (presenter_.closed()) ExitProgram(ClosedStatus);
        if (const int signal = TakeEndingSignal()) ExitProgram(128 + signal);
    }

    // Sleeps to the start of the next frame, or until a key is typed or the window closed.
    void Idle(Pc& pc) {
        presenter_.WaitForInput(FrameStart(epoch_, FrameAt(epoch_, Clock::now()) + 1));
        Tick(pc);
        Present(pc);
    }

    // Machine time follows real time; the frame count never goes back.
    void Tick(Pc& pc) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch_).count();
        if (static_cast<uint64_t>(us) > pc.elapsedUs) pc.elapsedUs = static_cast<uint64_t>(us);
        pc.frame = std::max(pc.frame, pc.elapsedUs / FrameMicroseconds);
    }

    std::deque<uint16_t> script_;
    std::deque<uint16_t> typed_;
    WindowSettings settings_;
    Clock::time_point epoch_ = Clock::now();
    SdlPresenter presenter_;
    bool timePassed_ = true;
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::unique_ptr<Display> MakeWindowDisplay(std::string& error) {
    WindowSettings settings;
    const std::string aspect = Env("VASK_ASPECT");
    if (aspect == "square") {
        settings.aspect = Aspect::Square;
    } else if (!aspect.empty() && aspect != "4:3") {
        error = "unknown VASK_ASPECT '" + aspect + "' (square or 4:3)";
        return nullptr;
    }
    const std::string scale = Env("VASK_SCALE");
    if (!scale.empty()) {
        settings.scale = std::atoi(scale.c_str());
        if (settings.scale < 1 || settings.scale > 8 ||
            scale.find_first_not_of("0123456789") != std::string::npos) {
            error = "VASK_SCALE must be a whole number from 1 to 8";
            return nullptr;
        }
    }
    std::deque<uint16_t> script;
    const std::string keysPath = Env("VASK_KEYS");
    if (!keysPath.empty()) {
        const KeyScript parsed = ReadKeyScriptFile(keysPath);
        if (!parsed.error.empty()) {
            error = parsed.error;
            return nullptr;
        }
        script.assign(parsed.keys.begin(), parsed.keys.end());
    }
    auto display = std::make_unique<WindowDisplay>(std::move(script), settings);
    if (!display->Open(error)) return nullptr;
    return display;
}

}  // namespace platform
