// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2 and libopenmpt, loaded when the launcher first needs them rather than linked: a package then
// starts on a system that has neither, and plays no music there.
#pragma once
#include <SDL2/SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

namespace launcher {

// The audio calls the player makes. Pointers in the order of their names in libraries.cpp.
struct SdlCalls {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    // SDL 2.24 and newer only (Debian 11 has 2.0.14): null without it.
    int (*GetDefaultAudioInfo)(char**, SDL_AudioSpec*, int);
};

struct OpenmptCalls {
    decltype(&openmpt_module_ext_create_from_memory) ext_create_from_memory;
    decltype(&openmpt_module_ext_destroy) ext_destroy;
    decltype(&openmpt_module_ext_get_module) ext_get_module;
    decltype(&openmpt_module_ext_get_interface) ext_get_interface;
    decltype(&openmpt_module_set_repeat_count) set_repeat_count;
    decltype(&openmpt_module_set_render_param) set_render_param;
    decltype(&openmpt_module_read_float_mono) read_float_mono;
    decltype(&openmpt_log_func_silent) log_func_silent;
    // Deprecated from libopenmpt 0.5 on, which has the next one instead; either may be null.
    int (*ctl_set)(openmpt_module*, const char*, const char*);
    int (*ctl_set_text)(openmpt_module*, const char*, const char*);
};

// The calls once their library is loaded; null when the system lacks it. Loads on the first call.
const SdlCalls* Sdl();
const OpenmptCalls* Openmpt();

}  // namespace launcher
