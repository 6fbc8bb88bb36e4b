// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/libraries.h"

#include <dlfcn.h>

namespace launcher {

namespace {

// One string of names rather than an array of pointers: each pointer would cost a relocation in the
// image. The optional calls come last.
constexpr char SdlNames[] =
    "SDL_SetHint\0SDL_InitSubSystem\0SDL_QuitSubSystem\0SDL_OpenAudioDevice\0SDL_CloseAudioDevice\0"
    "SDL_PauseAudioDevice\0SDL_GetDefaultAudioInfo";
constexpr int SdlRequired = 6;
constexpr char OpenmptNames[] =
    "openmpt_module_ext_create_from_memory\0openmpt_module_ext_destroy\0openmpt_module_ext_get_module\0"
    "openmpt_module_ext_get_interface\0openmpt_module_set_repeat_count\0openmpt_module_set_render_param\0"
    "openmpt_module_read_float_mono\0openmpt_log_func_silent\0openmpt_module_ctl_set\0"
    "openmpt_module_ctl_set_text";
constexpr int OpenmptRequired = 8;

SdlCalls SdlTable;
OpenmptCalls OpenmptTable;
// 0 not tried yet, 1 loaded, 2 missing.
char SdlState = 0;
char OpenmptState = 0;

// Fills `count` pointers from the library's names; false when it or a required call is missing.
bool Load(const char* soname, const char* names, void** table, int count, int required) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    for (int i = 0; i < count; ++i) {
        table[i] = dlsym(library, names);
        if (!table[i] && i < required) return false;
        while (*names++) {
        }
    }
    return true;
}

// The table once its library has loaded; null when it is missing. Tried once.
template <class Calls>
const Calls* Loaded(char& state, Calls& table, const char* soname, const char* names, int required) {
    if (!state)
        state = Load(soname, names, reinterpret_cast<void**>(&table), sizeof table / sizeof(void*), required)
                    ? 1
                    : 2;
    return state == 1 ? &table : nullptr;
}

}  // namespace

const SdlCalls* Sdl() {
    return Loaded(SdlState, SdlTable, "libSDL2-2.0.so.0", SdlNames, SdlRequired);
}

const OpenmptCalls* Openmpt() {
    return Loaded(OpenmptState, OpenmptTable, "libopenmpt.so.0", OpenmptNames, OpenmptRequired);
}

}  // namespace launcher
