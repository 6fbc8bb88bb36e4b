// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/launcher/music_signal.h"

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>

namespace launchertest {

std::vector<double> Envelope(const std::vector<float>& samples, int windowSamples) {
    std::vector<double> envelope;
    // Trailing samples that do not fill a whole window are dropped. For example, 1050 samples with
    // a window of 500 give two values.
    for (size_t start = 0; start + windowSamples <= samples.size(); start += windowSamples) {
        double sum = 0;
        for (int i = 0; i < windowSamples; ++i) sum += double{samples[start + i]} * samples[start + i];
        envelope.push_back(std::sqrt(sum / windowSamples));
    }
    return envelope;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    // Fewer than two points, or a series with no spread, returns 0 instead of dividing by zero.
    if (n < 2) return 0;
    double meanA = 0, meanB = 0;
    for (size_t i = 0; i < n; ++i) meanA += a[i], meanB += b[i];
    meanA /= n;
    meanB /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

std::vector<float> ReferenceRender(const std::vector<uint8_t>& module, int rateHz, double seconds) {
    openmpt_module* m = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    // When the render ends early, the rest of `out` stays zero. A module that cannot load returns
    // an empty vector instead.
    std::vector<float> out(static_cast<size_t>(rateHz * seconds));
    if (!m) return {};
    // A repeat count of -1 loops without end, so renders longer than the song keep going past its
    // end.
    openmpt_module_set_repeat_count(m, -1);
    for (size_t done = 0; done < out.size();) {
        const size_t n = openmpt_module_read_float_mono(m, rateHz, std::min<size_t>(4096, out.size() - done),
                                                        out.data() + done);
        if (n == 0) break;
        done += n;
    }
    openmpt_module_destroy(m);
    return out;
}

std::vector<float> XmpRender(const std::vector<uint8_t>& module, int rateHz, double seconds,
                             int interpolation) {
    std::vector<float> out;
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())) != 0) {
        xmp_free_context(context);
        return out;
    }
    xmp_start_player(context, rateHz, XMP_FORMAT_MONO);
    xmp_set_player(context, XMP_PLAYER_INTERP, interpolation);
    const size_t wanted = static_cast<size_t>(rateHz * seconds);
    out.reserve(wanted);
    // sizeof buffer is 4096 bytes, which mono 16-bit output fills with 2048 samples. Rendering
    // stops at `wanted` or when xmp_play_buffer returns nonzero.
    int16_t buffer[2048];
    while (out.size() < wanted && xmp_play_buffer(context, buffer, sizeof buffer, 0) == 0)
        for (size_t i = 0; i < std::size(buffer) && out.size() < wanted; ++i)
            out.push_back(buffer[i] / 32768.0f);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return out;
}

}  // namespace launchertest
