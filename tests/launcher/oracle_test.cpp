// SPDX-License-Identifier: GPL-2.0-or-later
// libopenmpt's render of the default music against libxmp's, as a sanity check of the module and
// of the player's reading of it: their loudness envelopes must agree.
#include <gtest/gtest.h>
#include <xmp.h>

#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/music_signal.h"

namespace {

using namespace launchertest;

constexpr int RateHz = 22050;

std::vector<float> XmpRender(Bytes module, double seconds) {
    std::vector<float> out;
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())) != 0)
        return out;
    xmp_start_player(context, RateHz, XMP_FORMAT_MONO);
    int16_t buffer[2048];
    while (out.size() < seconds * RateHz && xmp_play_buffer(context, buffer, sizeof buffer, 0) == 0)
        for (int16_t s : buffer) out.push_back(s / 32768.0f);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return out;
}

TEST(OracleTest, DefaultMusicRendersAlikeInBothLibraries) {
    const Bytes module = ReadFile(std::string(VASK_SOURCE_DIR) + "/launcher/music/vask.mod");
    ASSERT_FALSE(module.empty());
    constexpr double Seconds = 38.0;
    const std::vector<double> openmpt = Envelope(ReferenceRender(module, RateHz, Seconds), RateHz / 10);
    const std::vector<double> xmp = Envelope(XmpRender(module, Seconds), RateHz / 10);
    ASSERT_GE(openmpt.size(), 370u);
    ASSERT_GE(xmp.size(), 370u);
    EXPECT_GT(Correlation(openmpt, xmp), 0.8);
}

}  // namespace
