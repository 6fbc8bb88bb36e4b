// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/sdl_presenter.h"

#include <SDL.h>

#include <vector>

#include "platform/display_support.h"
#include "platform/render/vga_renderer.h"
#include "platform/window/key_mapping.h"
#include "platform/window/sdl_library.h"
#include "platform/window/speaker_audio.h"

namespace platform {

namespace {

struct Blinks {
    bool cursor = false;      // a visible cursor
    bool characters = false;  // a cell with the blink bit (attribute bit 7)
};

Blinks BlinkingParts(const Pc& pc) {
    Blinks blinks;
    blinks.cursor = CursorScanLines(pc.cursor.startLine, pc.cursor.endLine).visible;
    const TextPage& page = VisiblePage(pc);
    for (size_t i = 1; i < page.size() && !blinks.characters; i += 2) blinks.characters = page[i] & 0x80;
    return blinks;
}

}  // namespace

struct SdlPresenter::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    WindowSettings settings;
    int textureScale = 0;
    bool vsync = false;  // presenting waits for the monitor's refresh
    std::unique_ptr<Pc> shown = std::make_unique<Pc>();
    uint64_t shownCount = ~uint64_t{0};
    uint64_t shownKey = ~uint64_t{0};
    Blinks blinks;
    std::vector<uint8_t> frame = std::vector<uint8_t>(FrameBytes);
    std::vector<uint8_t> presented;
};

SdlPresenter::SdlPresenter() : published_(std::make_unique<Pc>()) {}

SdlPresenter::~SdlPresenter() {
    Close();
}

bool SdlPresenter::Open(const WindowSettings& settings, std::string& error) {
    thread_ = std::thread(&SdlPresenter::Run, this, settings);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return opened_ || failed_; });
    if (failed_) {
        error = error_;
        lock.unlock();
        thread_.join();
        return false;
    }
    return true;
}

void SdlPresenter::Close() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

namespace {

// Everything of the machine that the picture is made of.
bool SamePicture(const Pc& a, const Pc& b) {
    return a.videoMode == b.videoMode && a.colourText == b.colourText && a.monoText == b.monoText &&
           a.dac == b.dac && a.font == b.font && a.cursor.startLine == b.cursor.startLine &&
           a.cursor.endLine == b.cursor.endLine && a.cursor.column == b.cursor.column &&
           a.cursor.row == b.cursor.row;
}

}  // namespace

void SdlPresenter::Publish(const Pc& pc, FrameClock clock) {
    {
        std::lock_guard lock(mutex_);
        clock_ = clock;
    }
    Publish(pc);
}

void SdlPresenter::Publish(const Pc& pc) {
    std::lock_guard lock(mutex_);
    // A program waiting for a key publishes the same picture every frame: only a change is redrawn.
    if (publishedCount_ != 0 && SamePicture(pc, *published_)) return;
    *published_ = pc;
    ++publishedCount_;
}

void SdlPresenter::TakeKeys(std::deque<uint16_t>& into) {
    std::lock_guard lock(mutex_);
    into.insert(into.end(), typed_.begin(), typed_.end());
    typed_.clear();
}

bool SdlPresenter::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

void SdlPresenter::WaitForInput(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return !typed_.empty() || closed_; });
}

void SdlPresenter::WaitForClose(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return closed_; });
}

void SdlPresenter::SetTitle(std::string title) {
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
}

void SdlPresenter::SetTone(uint16_t hz) {
    if (speaker_) speaker_->Sound(hz);
}

void SdlPresenter::Run(WindowSettings settings) {
    const SdlCalls& call = *LoadSdl();  // the display is made only where it loaded
    Sdl sdl;
    sdl.settings = settings;
    call.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A form waiting for its user should not keep the desktop awake.
    call.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const bool videoUp = call.Init(SDL_INIT_VIDEO) == 0;
    if (videoUp) {
        call.InitSubSystem(SDL_INIT_AUDIO);  // no audio device: the speaker stays silent
        int scale = settings.scale;
        if (scale == 0) {
            SDL_Rect usable{0, 0, FrameWidth, FrameHeight};
            if (call.GetDisplayUsableBounds(0, &usable) != 0) call.GetDisplayBounds(0, &usable);
            scale = FittingScale(settings.aspect, usable.w, usable.h - 48);  // room for the title bar
        }
        const PictureSize size = ScaledPictureSize(settings.aspect, scale);
        sdl.window = call.CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.width, size.height, SDL_WINDOW_RESIZABLE);
    }
    if (sdl.window) {
        sdl.renderer = call.CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!sdl.renderer) sdl.renderer = call.CreateRenderer(sdl.window, -1, 0);
        SDL_RendererInfo info{};
        sdl.vsync = sdl.renderer && call.GetRendererInfo(sdl.renderer, &info) == 0 &&
                    (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    {
        std::lock_guard lock(mutex_);
        if (!sdl.renderer) {
            failed_ = true;
            error_ = std::string(WindowOpenFailure) + call.GetError();
        } else {
            speaker_ = std::make_unique<SpeakerAudio>();
            opened_ = true;
        }
    }
    changed_.notify_all();

    if (sdl.renderer) {
        call.StartTextInput();
        bool force = true;
        for (;;) {
            SDL_Event event;
            std::deque<uint16_t> keys;
            bool closing = false;
            while (call.PollEvent(&event)) {
                if (event.type == SDL_QUIT) closing = true;
                if (event.type == SDL_WINDOWEVENT) {
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
                    force = true;
                }
                if (event.type == SDL_KEYDOWN) {
                    if (IsFullscreenToggle(event.key.keysym)) {
                        const bool full = call.GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                        call.SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                        force = true;
                    } else if (const auto word = KeyWordForKeyDown(event.key.keysym)) {
                        keys.push_back(*word);
                    }
                }
                if (event.type == SDL_TEXTINPUT) {
                    for (const uint16_t word : KeyWordsForText(event.text.text)) keys.push_back(word);
                }
            }
            if (!keys.empty() || closing) {
                {
                    std::lock_guard lock(mutex_);
                    typed_.insert(typed_.end(), keys.begin(), keys.end());
                    closed_ = closed_ || closing;
                }
                changed_.notify_all();
            }
            std::string title;
            {
                std::lock_guard lock(mutex_);
                title.swap(title_);
            }
            if (!title.empty()) call.SetWindowTitle(sdl.window, title.c_str());
            const bool presented = Present(sdl, force);
            force = false;
            std::unique_lock lock(mutex_);
            // With vertical sync the present itself waited for the monitor: the next picture can be
            // prepared at once (a 60 Hz monitor then shows the latest 70 Hz step at each refresh).
            if (presented && sdl.vsync) {
                if (stop_) break;
                continue;
            }
            // Otherwise half a frame after each retrace: the program has drawn that frame's step by then.
            const FrameClock halfway{clock_.startNs + FrameNs / 2};
            const int64_t wakeNs = FrameAt(halfway, MonotonicNs()).nextStartNs;
            if (changed_.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(wakeNs)),
                                    [&] { return stop_; }))
                break;
        }
    }

    speaker_.reset();
    if (sdl.texture) call.DestroyTexture(sdl.texture);
    if (sdl.renderer) call.DestroyRenderer(sdl.renderer);
    if (sdl.window) call.DestroyWindow(sdl.window);
    call.Quit();
}

bool SdlPresenter::Present(Sdl& sdl, bool force) {
    const SdlCalls& call = *LoadSdl();
    FrameClock clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
        if (publishedCount_ != sdl.shownCount) {
            *sdl.shown = *published_;
            sdl.shownCount = publishedCount_;
            sdl.blinks = BlinkingParts(*sdl.shown);
        }
    }
    // The blink counter runs with the frame clock, whatever the program does.
    const uint64_t frame = FrameToShow(*sdl.shown, clock, MonotonicNs());
    // Only a phase that changes something on the screen asks for a new picture.
    const int phases = BlinkPhases(frame) & ((sdl.blinks.cursor ? 2 : 0) | (sdl.blinks.characters ? 1 : 0));
    const uint64_t key = sdl.shownCount * 4 + static_cast<uint64_t>(phases);
    if (!force && key == sdl.shownKey) return false;
    sdl.shownKey = key;
    RenderFrame(*sdl.shown, frame, std::span<uint8_t, FrameBytes>(sdl.frame.data(), FrameBytes));
    if (!force && sdl.frame == sdl.presented) return false;
    sdl.presented = sdl.frame;

    int width = 0, height = 0;
    call.GetRendererOutputSize(sdl.renderer, &width, &height);
    const int scale =
        sdl.settings.scale > 0 ? sdl.settings.scale : FittingScale(sdl.settings.aspect, width, height);
    const PictureSize size = ScaledPictureSize(sdl.settings.aspect, scale);
    if (!sdl.texture || scale != sdl.textureScale) {
        if (sdl.texture) call.DestroyTexture(sdl.texture);
        sdl.texture = call.CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         size.width, size.height);
        sdl.textureScale = scale;
        if (!sdl.texture) return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (call.LockTexture(sdl.texture, nullptr, &pixels, &pitch) != 0) return false;
    ScaleFrame(sdl.frame.data(), sdl.settings.aspect, scale, static_cast<uint32_t*>(pixels), pitch / 4);
    call.UnlockTexture(sdl.texture);
    call.SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    call.RenderClear(sdl.renderer);
    const SDL_Rect target{(width - size.width) / 2, (height - size.height) / 2, size.width, size.height};
    call.RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    call.RenderPresent(sdl.renderer);
    return true;
}

}  // namespace platform
