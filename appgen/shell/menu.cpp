// Placeholder until this part is written.
#include "appgen/shell/menu.h"

namespace appgen {

std::array<PositionEntry, PositionCount> PositionEntries{};
uint8_t CurrentPosition = 1;
bool MenuDone = false;
HighlightRgb HighlightColour{};
HighlightSteps HighlightStep{-1, 1, -1};

void PrepareHighlight() {}
void ShowHeader() {}
void ShowMenuImage() {}
void DrawMenuEntries() {}
void RunPositionMenu() {}
void CycleHighlight() {}
void RunPositionPage() {}
void ResetMenu() {}

}  // namespace appgen
