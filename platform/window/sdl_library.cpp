// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

// In the order of the table's members.
constexpr const char* Names[] = {
    "SDL_Init",
    "SDL_InitSubSystem",
    "SDL_WasInit",
    "SDL_Quit",
    "SDL_SetHint",
    "SDL_GetError",
    "SDL_GetDisplayBounds",
    "SDL_GetDisplayUsableBounds",
    "SDL_CreateWindow",
    "SDL_DestroyWindow",
    "SDL_GetWindowFlags",
    "SDL_SetWindowFullscreen",
    "SDL_SetWindowTitle",
    "SDL_CreateRenderer",
    "SDL_DestroyRenderer",
    "SDL_GetRendererInfo",
    "SDL_GetRendererOutputSize",
    "SDL_SetRenderDrawColor",
    "SDL_RenderClear",
    "SDL_RenderCopy",
    "SDL_RenderPresent",
    "SDL_CreateTexture",
    "SDL_DestroyTexture",
    "SDL_LockTexture",
    "SDL_UnlockTexture",
    "SDL_PollEvent",
    "SDL_StartTextInput",
    "SDL_OpenAudioDevice",
    "SDL_PauseAudioDevice",
    "SDL_CloseAudioDevice",
};
static_assert(sizeof Names / sizeof *Names == sizeof(SdlCalls) / sizeof(void*));

const SdlCalls* Load() {
    // Never closed: SDL's threads may still run while the program ends.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static SdlCalls calls;
    void** slots = reinterpret_cast<void**>(&calls);
    for (const char* name : Names) {
        *slots = dlsym(library, name);
        if (!*slots++) return nullptr;
    }
    return &calls;
}

}  // namespace

const SdlCalls* LoadSdl() {
    static const SdlCalls* calls = Load();
    return calls;
}

}  // namespace platform
