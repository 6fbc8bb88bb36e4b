// SPDX-License-Identifier: GPL-2.0-or-later
// The board's alias and real name typed into the handle and real-name fields in advance.
#pragma once
#include <string>
#include <string_view>

namespace appgen {

// The second field of the general-information page, 0 when the kit has none.
extern int RealNameRecord;

// Both texts are untrusted: only printable code page 437, cut to the field's length. An empty text
// leaves its field as it is; the applicant can change either.
// A board's alias (or real name) in plain ASCII, as the fields take it: UTF-8 when it is that, code page 437
// otherwise; a Latin letter becomes its base letters, anything else above ASCII is left out.
std::string PlainAlias(std::string_view alias);
void PrefillApplicant(std::string_view alias, std::string_view realName);

}  // namespace appgen
