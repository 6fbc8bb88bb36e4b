// Placeholder until this part is written.
#include "appgen/interview/pages.h"

namespace appgen {

PageOutcome RunQuestionPage(const ScreenImage&, uint8_t, uint8_t) { return PageOutcome::Completed; }

}  // namespace appgen
