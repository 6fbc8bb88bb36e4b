// Placeholder until this part is written.
#include "appgen/shell/program.h"

namespace appgen {

Palette SavedPalette{};

void ShowTitle() {}
int RunApplicationGenerator() { return 0; }

}  // namespace appgen
