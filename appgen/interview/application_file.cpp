// Placeholder until this part is written.
#include "appgen/interview/application_file.h"

namespace appgen {

void WriteApplicationFile(const Text&) {}
void WriteBoxHeader(std::FILE*, const Text&) {}
void WriteQuestionSection(std::FILE*, int, int, const Text&) {}

}  // namespace appgen
