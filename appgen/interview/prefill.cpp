// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/prefill.h"

#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "door/prefill.h"
#include "platform/cp437.h"
#include "platform/key_text.h"

namespace appgen {

namespace {

// The length of the UTF-8 sequence at the start of text, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text) {
    // The text must not be empty; both callers check first.
    const auto lead = static_cast<uint8_t>(text[0]);
    // 0xC0, 0xC1 and 0xF5 or above never lead, and 0x80-0xBF only continue; e.g. 0xC3 0xA9 gives
    // 2.
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    // A sequence cut short by the end of the text, or a following byte without the 10 high bits,
    // gives 0.
    if (length == 0 || text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

// An empty text counts as UTF-8.
bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = Utf8SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

void Prefill(int record, std::string_view untrusted) {
    // Record 0: the kit has no such field, so nothing is filled.
    if (record == 0) return;
    QuestionRecord& field = Question(record);
    const std::string text = door::PrefillText(untrusted, field.maxLength);
    if (!text.empty()) field.answer = Text(std::string_view(text));
}

}  // namespace

std::string PlainAlias(std::string_view alias) {
    std::string plain;
    // The whole text is read one way: a single byte that is not UTF-8 makes every byte code page
    // 437.
    if (IsUtf8(alias)) {
        while (!alias.empty()) {
            const size_t length = Utf8SequenceLength(alias);
            const char32_t c = platform::DecodeUtf8(alias.substr(0, length));
            alias.remove_prefix(length);
            // ASCII stays as it is; anything higher becomes what LatinBase gives for it.
            if (c < 0x80)
                plain.push_back(static_cast<char>(c));
            else
                plain += platform::LatinBase(c);
        }
        return plain;
    }
    for (const char c : alias) plain += PlainLetters(static_cast<uint8_t>(c));
    return plain;
}

void PrefillApplicant(std::string_view alias, std::string_view realName) {
    Prefill(HandleRecord, PlainAlias(alias));
    Prefill(RealNameRecord, PlainAlias(realName));
}

}  // namespace appgen
