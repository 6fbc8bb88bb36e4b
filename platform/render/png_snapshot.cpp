#include "platform/snapshot.h"

namespace platform {

// Replaced by the VGA renderer.
bool WritePngSnapshot(const Pc&, const std::string&) { return false; }

}  // namespace platform
