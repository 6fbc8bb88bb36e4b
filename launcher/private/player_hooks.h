// SPDX-License-Identifier: GPL-2.0-or-later
// What the player allocates module memory with; tests put in one that fails.
#pragma once
#include <stddef.h>

namespace launcher {

// A declaration only; the pointer is constant-initialised where it is defined.
extern void* (*ModuleAllocator)(size_t bytes);  // NOLINT(bugprone-dynamic-static-initializers)

}  // namespace launcher
