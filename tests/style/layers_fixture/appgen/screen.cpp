// SPDX-License-Identifier: GPL-2.0-or-later
// The upper layer reaching down, as it may.
#include "appgen/screen.h"
#include "platform/pc.h"
