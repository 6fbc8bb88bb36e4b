#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> MakeWindowDisplay(std::string& error) {
    error = "the window display is not available in this build";
    return nullptr;
}

}  // namespace platform
