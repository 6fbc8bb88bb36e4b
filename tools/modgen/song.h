// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The launcher's default music: a short looping tune in A minor, its instruments synthesised here.
#include "tools/modgen/mod_writer.h"

namespace modgen {

Module ComposeSong();

}  // namespace modgen
