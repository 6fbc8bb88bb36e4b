// Placeholder until this part is written.
#include "appgen/screen/yes_no.h"

namespace appgen {

bool AskYesNo(uint8_t, uint8_t, uint8_t, uint8_t, Text, uint8_t, Text, Text, uint8_t, uint8_t) { return false; }

}  // namespace appgen
