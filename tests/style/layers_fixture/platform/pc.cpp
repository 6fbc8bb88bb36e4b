// The lower layer reaching up.
#include "platform/pc.h"
#include "appgen/screen.h"
