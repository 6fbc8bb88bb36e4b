// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/prefill.h"

#include "appgen/interview/catalogue.h"
#include "door/prefill.h"

namespace appgen {

namespace {

void Prefill(int record, std::string_view untrusted) {
    if (record == 0) return;
    QuestionRecord& field = Question(record);
    const std::string text = door::PrefillText(untrusted, field.maxLength);
    if (!text.empty()) field.answer = Text(std::string_view(text));
}

}  // namespace

void PrefillApplicant(std::string_view alias, std::string_view realName) {
    Prefill(HandleRecord, alias);
    Prefill(RealNameRecord, realName);
}

}  // namespace appgen
