// The upper layer reaching down, as it may.
#include "appgen/screen.h"
#include "platform/pc.h"
