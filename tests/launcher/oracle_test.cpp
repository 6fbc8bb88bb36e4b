// SPDX-License-Identifier: GPL-2.0-or-later
// libopenmpt's render of the default music against libxmp's, as a sanity check of the module and
// of the player's reading of it: their loudness envelopes must agree.
#include <gtest/gtest.h>

#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/music_signal.h"

namespace {

using namespace launchertest;

constexpr int RateHz = 22050;

TEST(OracleTest, DefaultMusicRendersAlikeInBothLibraries) {
    const Bytes module = ReadFile(std::string(VASK_SOURCE_DIR) + "/launcher/music/vask.mod");
    ASSERT_FALSE(module.empty());
    constexpr double Seconds = 38.0;
    const std::vector<double> openmpt = Envelope(ReferenceRender(module, RateHz, Seconds), RateHz / 10);
    const std::vector<double> xmp = Envelope(XmpRender(module, RateHz, Seconds), RateHz / 10);
    ASSERT_GE(openmpt.size(), 370u);
    ASSERT_GE(xmp.size(), 370u);
    EXPECT_GT(Correlation(openmpt, xmp), 0.8);
}

}  // namespace
