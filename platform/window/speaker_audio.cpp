// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/speaker_audio.h"

#include "platform/window/sdl_library.h"

namespace platform {

namespace {
constexpr int16_t Amplitude = 6000;  // a quiet beep, well below full scale
}

SpeakerAudio::SpeakerAudio() {
    const SdlCalls* call = LoadSdl();
    if (!call || !call->WasInit(SDL_INIT_AUDIO)) return;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerAudio::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = call->OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return;
    rateHz_ = have.freq;
    call->PauseAudioDevice(device_, 0);
}

SpeakerAudio::~SpeakerAudio() {
    if (device_ != 0) LoadSdl()->CloseAudioDevice(device_);
}

void SpeakerAudio::Sound(uint16_t hz) {
    hz_.store(hz);
}

void SpeakerAudio::Fill(void* self, Uint8* stream, int bytes) {
    auto& speaker = *static_cast<SpeakerAudio*>(self);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    const uint32_t hz = speaker.hz_.load();
    const auto rate = static_cast<uint64_t>(speaker.rateHz_);
    for (int i = 0; i < bytes / 2; ++i) {
        if (hz == 0 || rate == 0) {
            samples[i] = 0;
            continue;
        }
        // phase_ counts hz-sized steps of one period of rate units: high for the first half.
        speaker.phase_ = (speaker.phase_ + hz) % rate;
        samples[i] = speaker.phase_ < rate / 2 ? Amplitude : -Amplitude;
    }
}

}  // namespace platform
