// SPDX-License-Identifier: GPL-2.0-or-later
// The browser display. The machine runs on the page's main thread; its waits come here and sleep
// through Asyncify, which hands control back to the page until the deadline or a typed key. The page
// calls in meanwhile: keys wait in a queue for the machine, and at each animation frame vask_present
// renders the machine as it stands at its wait (never half-drawn) when something visible changed.
#include "platform/browser/browser_display.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/browser/browser_keys.h"
#include "platform/key_text.h"
#include "platform/machine.h"
#include "platform/render/vga_renderer.h"
#include "platform/vga.h"
#include "platform/window/frame_scaler.h"

// The page's side (web/page.js fills Module.vaskHost). No arrow functions here: the formatter
// splits their "=>".
EM_JS(void, HostTone, (int hz), { Module.vaskHost.tone(hz); });
EM_JS(void, HostOfferFile, (const char* name, const uint8_t* data, int length),
      { Module.vaskHost.offerFile(UTF8ToString(name), HEAPU8.slice(data, data + length)); });
EM_JS(void, HostFinished, (int status), { Module.vaskHost.finished(status); });
// Sleeps until the deadline or until a key is typed, whichever comes first.
EM_ASYNC_JS(void, HostWaitForInput, (double ms), {
    await new Promise(function(resolve) {
        const timer = setTimeout(done, ms);
        function done() {
            clearTimeout(timer);
            Module.vaskWake = null;
            resolve();
        }
        Module.vaskWake = done;
    });
});
EM_JS(void, HostWake, (), {
    if (Module.vaskWake) Module.vaskWake();
});

namespace platform {

namespace {

class BrowserDisplay;
BrowserDisplay* Active = nullptr;

constexpr int64_t FrameNs = int64_t{FrameMicroseconds} * 1000;

class BrowserDisplay final : public Display {
  public:
    BrowserDisplay() { Active = this; }
    ~BrowserDisplay() override { Active = nullptr; }

    void Start(Pc&) override { startNs_ = MonotonicNs(); }

    // The page draws at its animation frames; here we only note whether the program waits for a
    // key: from its wait (a read, or polls in vain between retraces, as a menu does) until it is
    // handed one or lets time pass otherwise.
    void Present(const Pc&, PresentMoment moment) override {
        if (moment.reason == PresentReason::KeyWait) keyWait_ = true;
        if (moment.reason == PresentReason::Delay || moment.reason == PresentReason::Tone) keyWait_ = false;
    }

    void Wait(const Pc&, int64_t deadlineNs) override {
        if (!typed_.empty()) return;
        const int64_t left = deadlineNs - MonotonicNs();
        if (left > 0) HostWaitForInput(static_cast<double>(left) / 1e6);
    }

    void TakeKeys(std::vector<uint16_t>& out) override {
        if (!typed_.empty()) keyWait_ = false;
        out.insert(out.end(), typed_.begin(), typed_.end());
        typed_.clear();
    }

    void Tone(uint16_t hz) override { HostTone(hz); }

    // The last screen stays on the canvas, blinking on in real time; the files the program wrote go
    // to the page, which offers them as downloads (and sends them on when the group asked for that).
    // The program never returns from here: an exit from inside a resumed wait would surface on the
    // page as an error.
    void Finish(Pc& pc, int status) override {
        if (finished_) return;
        finished_ = true;
        keyWait_ = false;
        HostTone(0);
        OfferWrittenFiles();
        HostFinished(status);
        for (;;) {
            const int64_t since = MonotonicNs() - startNs_;
            HostWaitForInput(static_cast<double>(FrameNs - since % FrameNs) / 1e6);
            pc.frame = std::max(pc.frame, static_cast<uint64_t>((MonotonicNs() - startNs_) / FrameNs));
        }
    }

    void Type(const std::vector<uint16_t>& words) {
        if (finished_ || words.empty()) return;
        typed_.insert(typed_.end(), words.begin(), words.end());
        HostWake();
    }
    size_t pending() const { return typed_.size() + machine::HostKeysWaiting(); }
    bool waitingForKey() const { return keyWait_ && pending() == 0; }

    // The picture of pc scaled for a canvas; nullptr when it is what was last returned.
    const uint8_t* Picture(const Pc& pc, Aspect aspect, int scale) {
        const uint64_t fingerprint = Fingerprint(pc, aspect, scale);
        if (fingerprint == shown_ && !rgba_.empty()) return nullptr;
        shown_ = fingerprint;
        RenderFrame(pc, std::span<uint8_t, FrameBytes>(frame_));
        size_ = ScaledPictureSize(aspect, scale);
        rgba_.resize(static_cast<size_t>(size_.width) * size_.height);
        ScaleFrame(frame_.data(), aspect, scale, rgba_.data(), size_.width);
        // 0x00RRGGBB to the canvas's bytes R, G, B, A (little-endian words 0xAABBGGRR).
        for (uint32_t& p : rgba_) p = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        return reinterpret_cast<const uint8_t*>(rgba_.data());
    }
    PictureSize size() const { return size_; }

  private:
    static uint64_t Fingerprint(const Pc& pc, Aspect aspect, int scale) {
        uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        };
        const TextPage& page = VisiblePage(pc);
        mix(page.data(), page.size());
        mix(pc.dac.data(), pc.dac.size());
        mix(pc.font.front().data(), pc.font.size() * sizeof(GlyphBitmap));
        const uint8_t state[] = {pc.videoMode,
                                 pc.cursor.startLine,
                                 pc.cursor.endLine,
                                 pc.cursor.column,
                                 pc.cursor.row,
                                 static_cast<uint8_t>(CharacterBlinkOn(pc.frame)),
                                 static_cast<uint8_t>(CursorBlinkOn(pc.frame)),
                                 static_cast<uint8_t>(aspect),
                                 static_cast<uint8_t>(scale)};
        mix(state, sizeof state);
        return h;
    }

    static void OfferWrittenFiles() {
        DIR* dir = opendir(".");
        if (!dir) return;
        while (const dirent* entry = readdir(dir)) {
            struct stat info;
            if (stat(entry->d_name, &info) != 0 || !S_ISREG(info.st_mode)) continue;
            std::FILE* file = std::fopen(entry->d_name, "rb");
            if (!file) continue;
            std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
            const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
            HostOfferFile(entry->d_name, bytes.data(), static_cast<int>(read));
        }
        closedir(dir);
    }

    int64_t startNs_ = MonotonicNs();
    std::vector<uint16_t> typed_;
    bool keyWait_ = false;
    bool finished_ = false;
    uint64_t shown_ = 0;
    std::array<uint8_t, FrameBytes> frame_{};
    std::vector<uint32_t> rgba_;
    PictureSize size_;
};

}  // namespace

std::unique_ptr<Display> MakeBrowserDisplay() {
    return std::make_unique<BrowserDisplay>();
}

}  // namespace platform

// Called by the page.
extern "C" {

// A key pressed: 1 when it typed something (the page then keeps it from the browser), else 0.
EMSCRIPTEN_KEEPALIVE int vask_key_down(const char* key, const char* code, int ctrl, int alt, int meta) {
    if (!platform::Active) return 0;
    const auto word = platform::KeyWordForDomKey({key, code, ctrl != 0, alt != 0, meta != 0});
    if (!word) return 0;
    platform::Active->Type({*word});
    return 1;
}

// Pasted text, or text from the on-screen keyboard.
EMSCRIPTEN_KEEPALIVE void vask_type_text(const char* utf8) {
    if (platform::Active) platform::Active->Type(platform::KeyWordsForText(utf8));
}

// Keys typed and not yet taken by the program; whether it sits waiting for one.
EMSCRIPTEN_KEEPALIVE int vask_pending_keys() {
    return platform::Active ? static_cast<int>(platform::Active->pending()) : 0;
}
EMSCRIPTEN_KEEPALIVE int vask_waiting_for_key() {
    return platform::Active && platform::Active->waitingForKey() ? 1 : 0;
}

// RGBA pixels of the picture at the given scale (aspect 1: 4:3, 0: square pixels), or 0 when the
// canvas already shows it; vask_picture_width and _height give its size.
EMSCRIPTEN_KEEPALIVE const uint8_t* vask_present(int fourThree, int scale) {
    if (!platform::Active) return nullptr;
    return platform::Active->Picture(platform::ThePc(),
                                     fourThree ? platform::Aspect::FourThree : platform::Aspect::Square,
                                     std::clamp(scale, 1, 8));
}
EMSCRIPTEN_KEEPALIVE int vask_picture_width() {
    return platform::Active ? platform::Active->size().width : 0;
}
EMSCRIPTEN_KEEPALIVE int vask_picture_height() {
    return platform::Active ? platform::Active->size().height : 0;
}
EMSCRIPTEN_KEEPALIVE int vask_fitting_scale(int fourThree, int width, int height) {
    return platform::FittingScale(fourThree ? platform::Aspect::FourThree : platform::Aspect::Square, width,
                                  height);
}

}  // extern "C"
