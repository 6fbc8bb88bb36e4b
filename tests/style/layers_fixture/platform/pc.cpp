// SPDX-License-Identifier: GPL-2.0-or-later
// The lower layer reaching up.
#include "platform/pc.h"
#include "appgen/screen.h"
