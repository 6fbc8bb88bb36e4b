// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's own thread: it owns every SDL object (window, renderer, texture, audio, events),
// shows the latest published machine state at the 70 Hz frame clock (and no faster than the
// desktop's vertical sync) and collects typed keys. The program's thread only publishes and takes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/frame_clock.h"
#include "platform/pc.h"
#include "platform/window/frame_scaler.h"

namespace platform {

class SpeakerAudio;
using Clock = std::chrono::steady_clock;

inline constexpr const char* WindowTitle = "VASK Application Generator";
// Shown in the title bar once the program has ended and the window keeps its last screen.
inline constexpr const char* EndedWindowTitle = "VASK Application Generator (ended: press a key)";

struct WindowSettings {
    Aspect aspect = Aspect::FourThree;
    int scale = 0;  // 0: the largest that fits the desktop
};

class SdlPresenter {
  public:
    SdlPresenter();
    ~SdlPresenter();
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // Starts the thread and opens the window; false with a message when SDL cannot.
    bool Open(const WindowSettings& settings, std::string& error);
    void Close();

    // The machine as it is now, and the clock it runs by (the window blinks and paces its redraws
    // by it); before the machine's first presentation the clock counts from the boot.
    void Publish(const Pc& pc);
    void Publish(const Pc& pc, FrameClock clock);
    // Moves the keys typed so far to the end of into.
    void TakeKeys(std::deque<uint16_t>& into);
    bool closed();
    // Returns when a key was typed, the window was closed, or at the deadline.
    void WaitForInput(Clock::time_point deadline);
    // Returns when the window was closed, or at the deadline.
    void WaitForClose(Clock::time_point deadline);
    void SetTone(uint16_t hz);
    void SetTitle(std::string title);

  private:
    struct Sdl;
    void Run(WindowSettings settings);
    bool Present(Sdl& sdl, bool force);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    FrameClock clock_;
    std::unique_ptr<Pc> published_;
    uint64_t publishedCount_ = 0;
    std::deque<uint16_t> typed_;
    bool closed_ = false;
    bool stop_ = false;
    bool opened_ = false;
    bool failed_ = false;
    std::string error_;
    std::string title_;  // a new window title, until the window's thread takes it
    std::unique_ptr<SpeakerAudio> speaker_;
};

}  // namespace platform
