// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The BIOS keyboard buffer: a ring of 16 words (scan code << 8 | character), at most 15 keys waiting.
// The PC reads it (DOS), the machine's key feed fills it; it knows neither.
#include <array>
#include <cstdint>

namespace platform {

inline constexpr int KeyBufferSlots = 16;

struct KeyRing {
    std::array<uint16_t, KeyBufferSlots> slots{};
    uint8_t head = 0, tail = 0;

    bool Empty() const { return head == tail; }
    // False when the ring is full (the PC beeps and drops the key).
    bool Push(uint16_t word) {
        const auto next = static_cast<uint8_t>((tail + 1) % KeyBufferSlots);
        if (next == head) return false;
        slots[tail] = word;
        tail = next;
        return true;
    }
    // The oldest word; the ring must not be empty.
    uint16_t Pop() {
        const uint16_t word = slots[head];
        head = static_cast<uint8_t>((head + 1) % KeyBufferSlots);
        return word;
    }
    void Clear() { tail = head; }
};

}  // namespace platform
