// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine: the 70 Hz frame clock (real time, or virtual time for a display that asks for it) and
// the key feed. The emulated PC calls in here wherever the program waits; the display only presents,
// waits for a deadline or for input, and hands over keys.
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/handover.h"

namespace platform {

// Resets the machine, attaches the display and the key script, loads the start page the launcher
// handed over (startPage: its file, or null), starts the display.
void StartMachine(Display& display, std::vector<uint16_t> scriptKeys = {}, const char* startPage = nullptr);
bool LoadStartPage(Pc& pc, const char* path);

// Status and message when the program waits for a key that no one can type.
inline constexpr int ScriptUsedUpStatus = 3;

// The waits of the emulated PC (pc.h's retrace, delay, tone, key functions come here).
namespace machine {
// The display the machine presents on (null before StartMachine); tests put one of their own in front.
Display* AttachedDisplay();
void AttachDisplay(Display* display);

void WaitRetrace(Pc& pc);
void Delay(Pc& pc, uint32_t us);
void Tone(Pc& pc, uint16_t hz, uint32_t ms);
// With the BIOS buffer empty: moves waiting keys in. A Peek never types a script key; a Poll types
// one only when the program has polled in vain twice; a Read returns once a key is in the buffer.
void PumpKeys(Pc& pc, KeyWait how);
// Host keys waiting in the type-ahead store (tests look at it).
size_t HostKeysWaiting();
}  // namespace machine

}  // namespace platform
