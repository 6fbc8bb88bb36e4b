// SPDX-License-Identifier: GPL-2.0-or-later
// The browser display. The machine runs on the page's main thread; its waits come here and sleep
// through Asyncify, which hands control back to the page until the deadline or a typed key. The page
// calls in meanwhile: keys wait in a queue for the machine, and at each animation frame vask_present
// renders the machine as it stands at its wait (never half-drawn) when something visible changed.
#include "platform/browser/browser_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/browser_keys.h"
#include "platform/cp437.h"
#include "platform/display_support.h"
#include "platform/key_feed.h"
#include "platform/key_text.h"
#include "platform/machine.h"
#include "platform/paste_flow.h"
#include "platform/render/vga_renderer.h"
#include "platform/snapshot.h"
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

class BrowserDisplay final : public Display {
  public:
    BrowserDisplay() { Active = this; }
    ~BrowserDisplay() override { Active = nullptr; }

    // The page draws at its animation frames; here we only note whether the program waits for a
    // key: from its wait (a read, or polls in vain between retraces, as a menu does) until it is
    // handed one or lets time pass otherwise.
    void Present(const Pc&, PresentMoment moment) override {
        clock_ = moment.clock;
        switch (moment.reason) {
            case PresentReason::KeyWait:
                keyWait_ = true;
                waitsSinceKeyWait_ = 0;
                break;
            case PresentReason::Delay:
            case PresentReason::Tone:
                keyWait_ = false;
                waitsSinceKeyWait_ = 0;
                break;
            case PresentReason::Frame:
                waitsSinceKeyWait_ = 0;
                break;
            case PresentReason::Tick:
                break;
        }
    }

    // A program that reads a key and sleeps through a second frame without drawing in between waits
    // for nothing but a key: it sleeps until one comes (or a second passes) instead of waking every
    // frame; the page blinks the cursor by the clock meanwhile.
    void Wait(const Pc&, int64_t deadlineNs) override {
        if (!typed_.empty()) return;
        int64_t left = deadlineNs - MonotonicNs();
        if (keyWait_ && ++waitsSinceKeyWait_ >= 2) left = std::max<int64_t>(left, IdleSliceNs);
        if (left > 0) HostWaitForInput(static_cast<double>(left) / 1e6);
    }

    void TakeKeys(std::vector<uint16_t>& out) override {
        if (!typed_.empty()) keyWait_ = false;
        out.insert(out.end(), typed_.begin(), typed_.end());
        typed_.clear();
    }

    void Tone(uint16_t hz) override { HostTone(hz); }

    // The last screen stays on the canvas, blinking on in real time (the page moves the frame); the
    // file the program wrote goes to the page, which offers it as a download (and sends it on when
    // the group asked for that). The program never returns from here: an exit from inside a resumed
    // wait would surface on the page as an error.
    void Finish(Pc&, const Ending& end) override {
        finished_ = true;
        keyWait_ = false;
        HostTone(0);
        if (end.report.empty() && !end.fileName.empty()) OfferFile(end.fileName);
        HostFinished(end.status);
        for (;;) HostWaitForInput(static_cast<double>(IdleSliceNs) / 1e6);
    }

    // Keys from the page, as many as the type-ahead has room for; the rest are dropped.
    void Type(const std::vector<uint16_t>& words) {
        if (finished_ || words.empty()) return;
        const size_t take = std::min(words.size(), room());
        typed_.insert(typed_.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(take));
        HostWake();
    }
    size_t pending() const { return typed_.size() + machine::HostKeysWaiting(); }
    size_t room() const { return TypeAheadCapacity - std::min(TypeAheadCapacity, pending()); }
    bool waitingForKey() const { return keyWait_ && pending() == 0; }
    bool finished() const { return finished_; }

    // Milliseconds until the cursor or blinking characters next change on their own.
    double MsToNextBlink(const Pc& pc) const {
        const int64_t now = MonotonicNs();
        const uint64_t next = NextBlinkFrame(FrameToShow(pc, clock_, now));
        return static_cast<double>(std::max<int64_t>(FrameStartNs(clock_, next) - now, 0)) / 1e6;
    }

    // The picture of pc scaled for a canvas; nullptr when it is what was last returned. Only the
    // rectangle that changed since then is scaled again (dirty()). While nothing but the blink phases
    // changes (a key wait), each phase's frame is rendered once and kept. The page draws while the
    // program sleeps or after it ended: the blink follows the machine's clock meanwhile.
    const uint8_t* Picture(const Pc& pc, Aspect aspect, int scale) {
        const uint64_t still = Fingerprint(pc, aspect, scale);
        const uint64_t frame = FrameToShow(pc, clock_, MonotonicNs());
        const int phase = BlinkPhases(frame);
        if (still == still_ && phase == phase_ && !rgba_.empty()) return nullptr;
        const bool blinkOnly = still == still_;
        const int shownPhase = phase_;
        if (still != still_) {
            ++pageSerial_;
            phaseKnown_ = {};
            phaseChangeKnown_ = {};
        }
        still_ = still;
        phase_ = phase;
        const PictureSize size = ScaledPictureSize(aspect, scale);
        const bool whole = size.width != size_.width || size.height != size_.height || aspect != aspect_;
        size_ = size;
        aspect_ = aspect;
        auto& next = phaseFrames_[phase];
        if (!phaseKnown_[phase]) RenderFrame(pc, frame, std::span<uint8_t, FrameBytes>(next));
        phaseKnown_[phase] = true;
        if (whole) {
            rgba_.resize(static_cast<size_t>(size_.width) * size_.height);
            ScaleFrame(next.data(), aspect, scale, rgba_.data(), size_.width);
            for (uint32_t& p : rgba_) p = Rgba(p);
            frame_ = next;
            dirty_ = {0, 0, size_.width, size_.height};
            return reinterpret_cast<const uint8_t*>(rgba_.data());
        }
        // Between two phases of one page the same dots change every time.
        Rect& changed = phaseChange_[shownPhase][phase];
        if (!blinkOnly || !phaseChangeKnown_[shownPhase][phase]) changed = ChangedDots(next);
        if (blinkOnly) phaseChangeKnown_[shownPhase][phase] = true;
        frame_ = next;
        dirty_ = ScaleDots(changed, scale);
        return reinterpret_cast<const uint8_t*>(rgba_.data());
    }
    // Counts changes of the page other than blinking (the page's text mirror follows it).
    uint32_t pageSerial() const { return pageSerial_; }
    PictureSize size() const { return size_; }
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    const Rect& dirty() const { return dirty_; }

  private:
    static constexpr int64_t IdleSliceNs = 1'000'000'000;

    // 0x00RRGGBB to the canvas's bytes R, G, B, A (little-endian words 0xAABBGGRR).
    static uint32_t Rgba(uint32_t p) {
        return 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }

    // The dots of next that differ from frame_ (an empty rectangle when none do).
    Rect ChangedDots(const std::array<uint8_t, FrameBytes>& next) const {
        constexpr size_t LineBytes = size_t{FrameWidth} * 3;
        int top = -1, bottom = -1, left = FrameWidth, right = -1;
        for (int y = 0; y < FrameHeight; ++y) {
            const uint8_t* a = frame_.data() + y * LineBytes;
            const uint8_t* b = next.data() + y * LineBytes;
            if (std::equal(a, a + LineBytes, b)) continue;
            if (top < 0) top = y;
            bottom = y;
            int first = 0, last = FrameWidth - 1;
            while (std::equal(a + first * 3, a + first * 3 + 3, b + first * 3)) ++first;
            while (std::equal(a + last * 3, a + last * 3 + 3, b + last * 3)) --last;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (top < 0) return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Scales the dots of a rectangle of frame_ into rgba_ as ScaleFrame does; the picture's rectangle.
    Rect ScaleDots(const Rect& dots, int scale) {
        if (dots.width == 0) return {};
        int top = -1, bottom = -1;
        for (int y = 0; y < size_.height; ++y) {
            const int line = SourceLine(y, size_.height);
            if (line < dots.y || line >= dots.y + dots.height) continue;
            if (top < 0) top = y;
            bottom = y;
            uint32_t* row = rgba_.data() + static_cast<size_t>(y) * size_.width;
            const uint8_t* src = frame_.data() + (static_cast<size_t>(line) * FrameWidth + dots.x) * 3;
            for (int x = dots.x; x < dots.x + dots.width; ++x, src += 3) {
                const uint32_t pixel = Rgba((uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2]);
                std::fill_n(row + x * scale, scale, pixel);
            }
        }
        return {dots.x * scale, top, dots.width * scale, bottom - top + 1};
    }

    // The file's bytes to the page, under its name (the program's is code page 437, the page's UTF-8).
    static void OfferFile(const std::string& name) {
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (!file) return;
        std::vector<uint8_t> bytes;
        uint8_t block[4096];
        while (const size_t got = std::fread(block, 1, sizeof block, file))
            bytes.insert(bytes.end(), block, block + got);
        std::fclose(file);
        std::string shown;
        for (const char c : name) shown += Cp437ToUtf8[static_cast<uint8_t>(c)];
        HostOfferFile(shown.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    }

    static uint64_t Fingerprint(const Pc& pc, Aspect aspect, int scale) {
        const uint8_t view[] = {static_cast<uint8_t>(aspect), static_cast<uint8_t>(scale)};
        return ScreenHash(pc, view);
    }

    FrameClock clock_;  // the machine's, as handed with the last presentation
    std::vector<uint16_t> typed_;
    bool keyWait_ = false;
    int waitsSinceKeyWait_ = 0;
    bool finished_ = false;
    uint64_t still_ = 0;  // the fingerprint of all but the blink phases
    int phase_ = 0;
    uint32_t pageSerial_ = 0;
    std::array<uint8_t, FrameBytes> frame_{};                       // what rgba_ shows
    std::array<std::array<uint8_t, FrameBytes>, 4> phaseFrames_{};  // by character and cursor blink phase
    std::array<bool, 4> phaseKnown_{};
    std::array<std::array<Rect, 4>, 4> phaseChange_{};  // the dots that differ from one phase to another
    std::array<std::array<bool, 4>, 4> phaseChangeKnown_{};
    std::vector<uint32_t> rgba_;
    PictureSize size_;
    Aspect aspect_ = Aspect::FourThree;
    Rect dirty_;
};

}  // namespace

std::unique_ptr<Display> MakeBrowserDisplay() {
    return std::make_unique<BrowserDisplay>();
}

}  // namespace platform

// Called by the page.
extern "C" {

// A key the page kept from the browser (it decides which); the number of keys it typed.
EMSCRIPTEN_KEEPALIVE int vask_key_down(const char* key, const char* code, int ctrl, int alt, int meta) {
    if (!platform::Active) return 0;
    const auto words = platform::KeyWordsForDomKey({key, code, ctrl != 0, alt != 0, meta != 0});
    platform::Active->Type(words);
    return static_cast<int>(words.size());
}

// Text from the on-screen keyboard, or pasted (paste 1): a paste longer than the field flows on into
// the lines under it that continue the answer, when the screen shows the field being edited (no key
// waits). What no line (or the type-ahead) has room for is dropped; the number of characters no line
// had room for.
EMSCRIPTEN_KEEPALIVE int vask_type_text(const char* utf8, int paste) {
    if (!platform::Active) return 0;
    std::vector<uint16_t> words = platform::KeyWordsForText(utf8);
    size_t leftOut = 0;
    if (paste && platform::Active->pending() == 0) {
        platform::FlowedPaste flowed =
            platform::FlowPaste(words, platform::FieldLineRooms(platform::ThePc()));
        words = std::move(flowed.words);
        leftOut = flowed.leftOut;
    }
    platform::Active->Type(words);
    return static_cast<int>(leftOut);
}
// Keys the type-ahead can still take (the page cuts a long paste to it before it copies it in).
EMSCRIPTEN_KEEPALIVE int vask_type_ahead_room() {
    return platform::Active ? static_cast<int>(platform::Active->room()) : 0;
}

// The page as text (25 lines of 80, code page 437 in UTF-8), for the page's screen-reader mirror,
// and where the cursor stands (row x 80 + column; -1 when it is hidden).
EMSCRIPTEN_KEEPALIVE const char* vask_page_text() {
    static std::string text;
    text = platform::PageAsText(platform::ThePc());
    return text.c_str();
}
// The colours of the page's cells (25 x 80 attribute bytes): the mirror finds the field being edited
// and a menu's bar by them.
EMSCRIPTEN_KEEPALIVE const uint8_t* vask_page_colours() {
    static std::array<uint8_t, platform::Columns * platform::Rows> colours;
    const platform::Pc& pc = platform::ThePc();
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = pc.colourText[i * 2 + 1];
    return colours.data();
}
EMSCRIPTEN_KEEPALIVE int vask_cursor_cell() {
    const platform::Pc& pc = platform::ThePc();
    if ((pc.cursor.startLine & 0x20) != 0) return -1;  // bit 5 hides it
    return pc.cursor.row * platform::Columns + pc.cursor.column;
}
// Whether nothing but a key (or the clock's blinking) can change the picture: the program waits for
// a key or has ended. Then the page draws only at the next blink, in vask_next_blink_ms.
EMSCRIPTEN_KEEPALIVE int vask_resting() {
    return platform::Active && (platform::Active->waitingForKey() || platform::Active->finished()) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double vask_next_blink_ms() {
    return platform::Active ? platform::Active->MsToNextBlink(platform::ThePc()) : 0;
}
EMSCRIPTEN_KEEPALIVE int vask_page_serial() {
    return platform::Active ? static_cast<int>(platform::Active->pageSerial()) : 0;
}
EMSCRIPTEN_KEEPALIVE int vask_finished() {
    return platform::Active && platform::Active->finished() ? 1 : 0;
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
// The part of the picture the last vask_present changed: x, y, width, height.
EMSCRIPTEN_KEEPALIVE int vask_dirty(int which) {
    if (!platform::Active) return 0;
    const auto& r = platform::Active->dirty();
    return which == 0 ? r.x : which == 1 ? r.y : which == 2 ? r.width : r.height;
}
EMSCRIPTEN_KEEPALIVE int vask_fitting_scale(int fourThree, int width, int height) {
    return platform::FittingScale(fourThree ? platform::Aspect::FourThree : platform::Aspect::Square, width,
                                  height);
}

}  // extern "C"
