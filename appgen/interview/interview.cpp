// Placeholder until this part is written.
#include "appgen/interview/interview.h"

namespace appgen {

void ConductInterview() {}
Text TrimSpaces(const Text& text) { return text; }
Text RemoveSpaces(const Text& text) { return text; }
Text ApplicationFileName(const Text& handle) { return handle; }

}  // namespace appgen
