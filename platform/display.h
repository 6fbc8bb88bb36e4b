// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A display shows the emulated PC to a host and hands over the keys the host typed. The machine owns
// time and keys (machine.h): it calls the display to present a frame, to wait until a deadline or
// until host input arrives, to take the decoded keys and to sound the speaker. App code never sees
// which display runs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/exit.h"
#include "platform/frame_clock.h"
#include "platform/pc.h"

namespace platform {

// Why the machine presents: the program waits for a retrace, lets time pass (a delay or a tone),
// waits for a key, or the frame counter moved on while the program waits (real time only).
enum class PresentReason { Frame, Delay, Tone, KeyWait, Tick };

struct PresentMoment {
    PresentReason reason;
    uint32_t us = 0;     // Delay and Tone: how long the time lasts
    FrameClock clock{};  // the machine's: pc.frame counts its frames
};

class Display {
  public:
    virtual ~Display() = default;

    // Virtual time: waits pass at once (the clock jumps) and the display is never asked to wait.
    virtual bool VirtualTime() const { return false; }
    // False when no host can type (the machine ends the program once the key script is used up).
    virtual bool HasInput() const { return true; }
    // How many typed keys may wait for the program; 0: the machine's own store (TypeAheadCapacity).
    virtual size_t TypeAheadKeys() const { return 0; }

    // Called once the machine is set up, before the program draws anything.
    virtual void Start(Pc&) {}
    // Show the machine as it is now.
    virtual void Present(const Pc& pc, PresentMoment moment) = 0;
    // Return at deadlineNs (MonotonicNs) or earlier, when host input arrived; the machine calls
    // again until its own condition holds. May redraw from pc (blink, resize) meanwhile.
    virtual void Wait(const Pc&, int64_t /*deadlineNs*/) {}
    // Append the BIOS keyboard words decoded since the last call, in the order typed.
    virtual void TakeKeys(std::vector<uint16_t>& /*out*/) {}
    // The speaker starts a tone of hz, or stops (0).
    virtual void Tone(uint16_t /*hz*/) {}
    // The last presentation and the host given back, once, by main when the run has ended: after the
    // program's own end the last page stays and end.report is shown where the display can; after an
    // end of the display's own (end.how) the page is left as it was and end.reason shown.
    virtual void Finish(Pc& pc, const Ending& end) = 0;
};

}  // namespace platform
