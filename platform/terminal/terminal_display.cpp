#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> MakeTerminalDisplay(std::string& error) {
    error = "the terminal display is not available in this build";
    return nullptr;
}

}  // namespace platform
