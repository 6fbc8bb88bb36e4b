// Placeholder until this part is written.
#include "appgen/shell/effects.h"

namespace appgen {

void SlideInImage(const ScreenImage&, uint8_t) {}
void SlideOutBelow(uint8_t) {}
void MeltScreen() {}
void ClearToBackground(uint8_t) {}
void BiosWait(uint16_t) {}
bool KeyAvailable() { return false; }
uint8_t ReadKeyCode() { return 0; }
void DrainKeys() {}

}  // namespace appgen
