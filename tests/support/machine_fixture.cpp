// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appgen/screen/colour_text.h"
#include "platform/headless/headless_display.h"
#include "platform/key_script.h"
#include "platform/machine.h"

namespace vasktest {

void MachineTest::Boot(const std::string& keys, const std::string& snapshotDir,
                       const std::string& framesDir) {
    const platform::KeyScript script = platform::ParseKeyScript(keys);
    EXPECT_EQ(script.error, "");
    display_ = platform::MakeHeadlessDisplay({snapshotDir, framesDir, picture_});
    platform::StartMachine(*display_, script.keys);
    appgen::InitScreen();
}

void MachineTest::TearDown() {
    platform::machine::AttachDisplay(nullptr);
}

uint8_t MachineTest::CharAt(int column, int row) const {
    return platform::VisiblePage(platform::ThePc())[((row - 1) * 80 + column - 1) * 2];
}

uint8_t MachineTest::AttrAt(int column, int row) const {
    return platform::VisiblePage(platform::ThePc())[((row - 1) * 80 + column - 1) * 2 + 1];
}

std::string MachineTest::RowText(int row) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(CharAt(c, row));
    return s;
}

void MachineTest::FillPage(uint8_t character, uint8_t attribute) {
    auto& page = platform::ThePc().colourText;
    for (size_t i = 0; i < page.size(); i += 2) {
        page[i] = character;
        page[i + 1] = attribute;
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string MakeTempDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::path(VASK_BUILD_DIR) / "testtmp" /
        (std::string(info ? info->test_suite_name() : "x") + "." + (info ? info->name() : "x") + "." + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace vasktest
