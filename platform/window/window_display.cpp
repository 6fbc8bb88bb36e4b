// SPDX-License-Identifier: GPL-2.0-or-later
// The window display: the VGA picture of the machine in an SDL window, in real time. The machine types
// a key script's keys as it does for every display; keys typed in the window follow.
#include <chrono>
#include <deque>
#include <vector>

#include "platform/display.h"
#include "platform/display_support.h"
#include "platform/exit.h"
#include "platform/window/sdl_library.h"
#include "platform/window/sdl_presenter.h"

namespace platform {

namespace {

// The window was closed: like a terminal that went away, the program ends at once.
constexpr int ClosedStatus = 1;

class WindowDisplay final : public Display {
  public:
    explicit WindowDisplay(WindowSettings settings) : settings_(settings) {}

    bool Open(std::string& error) { return presenter_.Open(settings_, error); }

    void Start(Pc& pc) override { presenter_.Publish(pc); }

    // Shows the machine as it is now; a closed window ends the program.
    void Present(const Pc& pc, PresentMoment moment) override {
        presenter_.Publish(pc, moment.clock);
        EndIfClosed();
    }

    // Sleeps to the deadline, or until a key is typed or the window closed.
    void Wait(const Pc&, int64_t deadlineNs) override {
        presenter_.WaitForInput(Clock::time_point(std::chrono::nanoseconds(deadlineNs)));
        EndIfClosed();
    }

    void TakeKeys(std::vector<uint16_t>& out) override {
        std::deque<uint16_t> typed;
        presenter_.TakeKeys(typed);
        out.insert(out.end(), typed.begin(), typed.end());
    }

    void Tone(uint16_t hz) override { presenter_.SetTone(hz); }

    // The last screen (the credits, or the message of a failed application file) stays in the window
    // until a key typed from now on, as it would stay on the monitor; a closed window ends at once.
    // A failure's report shows in the title, so that it is seen without a terminal.
    void Finish(Pc& pc, const Ending& end) override {
        presenter_.Publish(pc);
        if (!presenter_.closed() && !TakeEndingSignal()) {
            presenter_.SetTitle(end.report.empty() ? std::string(EndedWindowTitle)
                                                   : end.report + " (ended: press a key)");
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
    void EndIfClosed() {
        if (presenter_.closed()) EndProgram({.status = ClosedStatus});
        EndOnCaughtSignal();
    }

    WindowSettings settings_;
    SdlPresenter presenter_;
};

}  // namespace

std::unique_ptr<Display> MakeWindowDisplay(std::string& error) {
    WindowSettings settings;
    const std::string aspect = EnvText("VASK_ASPECT");
    if (aspect == "square") {
        settings.aspect = Aspect::Square;
    } else if (!aspect.empty() && aspect != "4:3") {
        error = "unknown VASK_ASPECT '" + aspect + "' (square or 4:3)";
        return nullptr;
    }
    const std::string scale = EnvText("VASK_SCALE");
    if (!scale.empty() && !ParseWholeNumber(scale, 1, 8, settings.scale)) {
        error = "VASK_SCALE must be a whole number from 1 to 8";
        return nullptr;
    }
    if (!LoadSdl()) {
        error = std::string(WindowOpenFailure) + WindowNeedsSdl;
        return nullptr;
    }
    auto display = std::make_unique<WindowDisplay>(settings);
    if (!display->Open(error)) return nullptr;
    return display;
}

}  // namespace platform
