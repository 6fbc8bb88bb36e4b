// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC speaker as a square wave on the default SDL audio device; silent when there is none.
#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace platform {

class SpeakerAudio {
  public:
    SpeakerAudio();  // SDL's audio subsystem must be initialised (or have failed to)
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    void Sound(uint16_t hz);  // 0: silence
    bool audible() const { return device_ != 0; }

  private:
    static void Fill(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    int rateHz_ = 0;
    std::atomic<uint32_t> hz_{0};
    uint64_t phase_ = 0;  // in samples x hz, wraps at rateHz_
};

}  // namespace platform
