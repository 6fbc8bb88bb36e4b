// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/vaskkit/openmpt_library.h"

#include <dlfcn.h>

namespace vaskkit {

namespace {

constexpr const char* Names[] = {
    "openmpt_module_create_from_memory2",
    "openmpt_module_get_duration_seconds",
    "openmpt_module_read_mono",
    "openmpt_module_destroy",
    "openmpt_log_func_silent",
};
static_assert(sizeof Names / sizeof *Names == sizeof(OpenmptCalls) / sizeof(void*));

const OpenmptCalls* Load() {
    void* library = dlopen("libopenmpt.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static OpenmptCalls calls;
    void** slots = reinterpret_cast<void**>(&calls);
    for (const char* name : Names) {
        *slots = dlsym(library, name);
        if (!*slots++) return nullptr;
    }
    return &calls;
}

}  // namespace

const OpenmptCalls* LoadOpenmpt() {
    static const OpenmptCalls* calls = Load();
    return calls;
}

}  // namespace vaskkit
