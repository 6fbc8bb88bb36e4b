// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A display presents the emulated PC and feeds it keys. The machine calls it only where the program
// waits: at a retrace, a delay, a key wait, and at exit. App code never sees which one runs.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc.h"

namespace platform {

class Display {
  public:
    virtual ~Display() = default;

    // Called once the machine is set up, before the program draws anything.
    virtual void Start(Pc&) {}
    // Present the machine and return at the start of the next frame (the clock advances one frame).
    virtual void WaitRetrace(Pc& pc) = 0;
    // Let the given time pass (real time, or virtual time for headless).
    virtual void Delay(Pc& pc, uint32_t us) = 0;
    // Move waiting input into the BIOS buffer. With Read, return only when a key is in the buffer.
    // With Poll, the program has found the buffer empty pc.emptyPolls times in a row.
    virtual void PumpKeys(Pc& pc, KeyWait how) = 0;
    // A speaker tone of hz for ms; the time passes inside.
    virtual void Tone(Pc& pc, uint16_t hz, uint32_t ms) = 0;
    // Last presentation and restore of the host; the machine exits afterwards.
    virtual void Finish(Pc& pc, int status) = 0;
};

struct HeadlessOptions {
    std::string keys;         // key script text (see key_script.h)
    std::string snapshotDir;  // empty: no snapshots
    std::string framesDir{};  // empty: no frame images; else NNNNNN.png, N the frame it shows from
};
std::unique_ptr<Display> MakeHeadlessDisplay(HeadlessOptions options);
std::unique_ptr<Display> MakeTerminalDisplay(std::string& error);
std::unique_ptr<Display> MakeWindowDisplay(std::string& error);

// Chosen by VASK_DISPLAY (headless, terminal, window); default: terminal when standard output is a
// terminal, otherwise headless. VASK_KEYS names a key script, VASK_SNAPSHOTS a snapshot folder,
// VASK_FRAMES a folder for the headless display's frame images.
// Returns null with a message in error when the choice cannot be made.
std::unique_ptr<Display> MakeDisplayFromEnvironment(std::string& error);

}  // namespace platform
