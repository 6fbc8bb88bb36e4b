// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/exit.h"
#include "platform/key_feed.h"

static_assert(platform::StartPageBytes == platform::PageBytes, "the hand-over page is the text page");

namespace platform {

namespace {

constexpr int64_t KeyWaitSliceNs = 1'000'000'000;

struct MachineState {
    Display* display = nullptr;
    KeyFeed feed;
    std::vector<uint16_t> taken;  // keys the display handed over, reused
    FrameClock clock;
    int waitsSincePoll = 0;  // retraces, delays, tones and key reads since the program last polled
};

MachineState& State() {
    static MachineState state;
    return state;
}

Display& DisplayOf(const Pc&) {
    return *State().display;
}

bool Virtual(const Pc& pc) {
    return DisplayOf(pc).VirtualTime();
}

void Show(const Pc& pc, PresentMoment moment) {
    moment.clock = State().clock;
    DisplayOf(pc).Present(pc, moment);
}

// Retraces come at fixed times from the start; a program that took longer than a frame waits for
// the next one.
int64_t NextFrameStartNs() {
    return FrameAt(State().clock, MonotonicNs()).nextStartNs;
}

// Machine time follows real time; the frame count never goes back. A display whose picture depends
// on the frame (the cursor blinks by it) is shown the new frame.
void Tick(Pc& pc) {
    pc.elapsedUs = std::max(pc.elapsedUs, FrameAt(State().clock, MonotonicNs()).elapsedUs);
    const uint64_t frame = std::max(pc.frame, pc.elapsedUs / FrameMicroseconds);
    if (frame == pc.frame) return;
    pc.frame = frame;
    Show(pc, {PresentReason::Tick});
}

void CollectKeys(Pc& pc) {
    std::vector<uint16_t>& taken = State().taken;
    taken.clear();
    DisplayOf(pc).TakeKeys(taken);
    const int64_t now = MonotonicNs();
    for (const uint16_t word : taken) State().feed.AddHostKey(word, now);
    State().feed.MoveHostKeys(pc.keys);
}

// Real time: waits until the deadline, or until a key is in the BIOS buffer when stopOnKey; keys
// move in as they come, and the frame counter keeps up with the clock.
void WaitUntil(Pc& pc, int64_t deadlineNs, bool stopOnKey) {
    for (;;) {
        CollectKeys(pc);
        if (stopOnKey && !pc.keys.Empty()) return;
        const int64_t now = MonotonicNs();
        if (now >= deadlineNs) return;
        const int64_t frameEnd = NextFrameStartNs();
        DisplayOf(pc).Wait(pc, std::min(deadlineNs, frameEnd));
        Tick(pc);
    }
}

[[noreturn]] void ScriptUsedUp() {
    std::fprintf(stderr, "vaskapp: the key script is used up and the program waits for a key\n");
    EndProgram({.status = ScriptUsedUpStatus});
}

}  // namespace

bool LoadStartPage(Pc& pc, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    TextPage page{};
    uint8_t cursor[2];
    const bool whole = std::fread(page.data(), 1, page.size(), f) == page.size();
    // The cursor follows the cells (column, row, 1-based): it stays where the launcher left it.
    const bool withCursor = whole && std::fread(cursor, 1, 2, f) == 2 && cursor[0] >= 1 &&
                            cursor[0] <= Columns && cursor[1] >= 1 && cursor[1] <= Rows;
    std::fclose(f);
    if (whole) pc.colourText = page;
    if (withCursor) {
        pc.cursor.column = static_cast<uint8_t>(cursor[0] - 1);
        pc.cursor.row = static_cast<uint8_t>(cursor[1] - 1);
    }
    return whole;
}

void EndProgram(Ending ending) {
#ifdef __EMSCRIPTEN__
    // The page's build catches no exception: its display finishes here, and never returns.
    State().display->Finish(ThePc(), ending);
    std::abort();
#else
    throw ProgramEnding{std::move(ending)};
#endif
}

void ExitProgram(int status) {
    std::fflush(stdout);
    State().display->Finish(ThePc(), Ending{.status = status});
    std::exit(status);
}

void StartMachine(Display& display, std::vector<uint16_t> scriptKeys) {
    Pc& pc = ThePc();
    ResetPc(pc);
    State() = MachineState{};
    State().display = &display;
    State().feed.SetScript(std::move(scriptKeys));
    if (const size_t keys = display.TypeAheadKeys()) State().feed.SetCapacity(keys);
    State().clock = {MonotonicNs()};
    if (const char* path = std::getenv(StartPageVariable)) LoadStartPage(pc, path);
    display.Start(pc);
}

namespace machine {

Display* AttachedDisplay() {
    return State().display;
}

void AttachDisplay(Display* display) {
    State().display = display;
}

void WaitRetrace(Pc& pc) {
    Show(pc, {PresentReason::Frame});
    ++State().waitsSincePoll;
    if (Virtual(pc)) {
        ++pc.frame;
        pc.elapsedUs = (pc.elapsedUs / FrameMicroseconds + 1) * FrameMicroseconds;
        return;
    }
    const FrameTime now = FrameAt(State().clock, MonotonicNs());
    WaitUntil(pc, now.nextStartNs, false);
    pc.frame = std::max(pc.frame + 1, now.frame + 1);
    pc.elapsedUs = std::max(pc.elapsedUs, (now.frame + 1) * FrameMicroseconds);
}

namespace {

void PassTime(Pc& pc, uint32_t us) {
    ++State().waitsSincePoll;
    if (Virtual(pc)) {
        pc.elapsedUs += us;
        return;
    }
    WaitUntil(pc, MonotonicNs() + int64_t{us} * 1000, false);
    Tick(pc);
}

}  // namespace

void Delay(Pc& pc, uint32_t us) {
    Show(pc, {PresentReason::Delay, us});
    PassTime(pc, us);
}

void Tone(Pc& pc, uint16_t hz, uint32_t ms) {
    const uint32_t us = ms * 1000;
    DisplayOf(pc).Tone(hz);
    Show(pc, {PresentReason::Tone, us});
    PassTime(pc, us);
    DisplayOf(pc).Tone(0);
}

void PumpKeys(Pc& pc, KeyWait how) {
    MachineState& state = State();
    CollectKeys(pc);
    if (!pc.keys.Empty() || how == KeyWait::Peek) return;
    const bool pollWithoutWait = how == KeyWait::Poll && state.waitsSincePoll == 0;
    if (how == KeyWait::Poll) state.waitsSincePoll = 0;
    if (how == KeyWait::Poll && pc.emptyPolls < 2) return;

    // The program waits for a key.
    Show(pc, {PresentReason::KeyWait});
    if (state.feed.TypeScriptKey(pc.keys)) return;
    if (!DisplayOf(pc).HasInput()) ScriptUsedUp();
    if (Virtual(pc)) return;
    if (how == KeyWait::Poll) {
        // A program that polls again without waiting in between can see nothing but a key: it
        // sleeps to the next frame (or the next key) instead of spinning.
        if (pollWithoutWait) WaitUntil(pc, NextFrameStartNs(), true);
        return;
    }
    ++state.waitsSincePoll;
    while (pc.keys.Empty()) WaitUntil(pc, MonotonicNs() + KeyWaitSliceNs, true);
}

size_t HostKeysWaiting() {
    return State().feed.hostKeysWaiting();
}

}  // namespace machine

}  // namespace platform
