// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Measures on rendered music: loudness envelopes and their correlation.
#include <stdint.h>
#include <xmp.h>

#include <vector>

namespace launchertest {

// Root-mean-square level of each window of `windowSamples`.
std::vector<double> Envelope(const std::vector<float>& samples, int windowSamples);
// Pearson correlation of the common length of a and b.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);
// libopenmpt's plain render of a module, mono floats at `rateHz`, for `seconds`.
std::vector<float> ReferenceRender(const std::vector<uint8_t>& module, int rateHz, double seconds);
// libxmp's render of a module, mono floats at `rateHz`, for `seconds` (empty when it cannot load it);
// `interpolation` is one of XMP_INTERP_*.
std::vector<float> XmpRender(const std::vector<uint8_t>& module, int rateHz, double seconds,
                             int interpolation = XMP_INTERP_LINEAR);

}  // namespace launchertest
