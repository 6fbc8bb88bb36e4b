// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The browser display: the VGA picture on the page's canvas, keys from the page, the program's waits
// as yields to the browser (the build uses Asyncify). Only the WebAssembly build compiles it.
#include <memory>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> MakeBrowserDisplay();

}  // namespace platform
