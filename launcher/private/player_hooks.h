// SPDX-License-Identifier: GPL-2.0-or-later
// What the player allocates module memory with; tests put in one that fails.
#pragma once
#include <stddef.h>

namespace launcher {

extern void* (*ModuleAllocator)(size_t bytes);

}  // namespace launcher
