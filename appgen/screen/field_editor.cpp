// Placeholder until this part is written.
#include "appgen/screen/field_editor.h"

namespace appgen {

void EditField(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, Text& answer, Text initialText, uint8_t,
               uint8_t& exitKey, CharSet) {
    answer = initialText;
    exitKey = 68;
}

void Beep() {}

}  // namespace appgen
