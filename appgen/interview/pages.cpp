// SPDX-License-Identifier: GPL-2.0-or-later
// A question page: the image slides in, the answers are edited field by field, F10 keeps them and
// Esc confirmed with yes empties the whole range.
#include "appgen/interview/pages.h"

#include "appgen/interview/catalogue.h"
#include "appgen/screen/colour_text.h"
#include "appgen/screen/console.h"
#include "appgen/screen/field_editor.h"
#include "appgen/screen/yes_no.h"
#include "appgen/shell/effects.h"
#include "platform/keys.h"

namespace appgen {

namespace {

// Keys as EditField reports them: characters for Enter and Esc, scan codes for the others.
constexpr uint8_t EnterKey = platform::keys::EnterChar;
constexpr uint8_t EscKey = platform::keys::EscChar;
constexpr uint8_t F10Key = platform::keys::scan::F10;
constexpr uint8_t UpKey = platform::keys::scan::Up;
constexpr uint8_t DownKey = platform::keys::scan::Down;
constexpr uint8_t NoKey = 0;

constexpr uint8_t FieldFill = 0xFA;
constexpr CharSet AnswerChars = CharSet::Range(32, 255);

void RedrawField(const QuestionRecord& record) {
    Text shown = record.answer;
    shown.Append(RepeatChar(static_cast<uint8_t>(record.maxLength - record.answer.Length()), FieldFill));
    WriteText(record.column, record.row, 3, 0, shown);
}

bool ConfirmAbort() {
    return AskYesNo(1, 25, 3, 0, "are you sure you wish to abort? ", 0, "|11|19 YES |16 no ",
                    "|11 yes |19 NO ", 'Y', 'N');
}

}  // namespace

PageOutcome RunQuestionPage(const ScreenImage& image, uint8_t firstQuestion, uint8_t lastQuestion) {
    PageOutcome outcome = PageOutcome::Completed;
    SlideInImage(image, PageTopRow);
    for (int i = firstQuestion; i <= lastQuestion; ++i) {
        const QuestionRecord& record = Question(i);
        WriteText(record.column, record.row, 3, 0, record.answer);
    }

    int current = firstQuestion;
    uint8_t endingKey = NoKey;
    while (endingKey != F10Key) {
        QuestionRecord& record = Question(current);
        EditField(record.column, record.row, record.maxLength, 15, 3, 11, 3, record.answer, record.answer,
                  FieldFill, endingKey, AnswerChars);
        switch (endingKey) {
            case EnterKey:
            case DownKey:
                RedrawField(record);
                current = current == lastQuestion ? firstQuestion : current + 1;
                break;
            case UpKey:
                RedrawField(record);
                current = current == firstQuestion ? lastQuestion : current - 1;
                break;
            case EscKey:
                if (ConfirmAbort()) {
                    for (int i = firstQuestion; i <= lastQuestion; ++i) Question(i).answer.Clear();
                    outcome = PageOutcome::Abandoned;
                    endingKey = F10Key;
                } else {
                    WriteText(1, 25, 3, 0, RepeatChar(80, ' '));
                }
                break;
            default:  // F10 ends the loop; F1 edits the same field again
                break;
        }
    }

    FlushKeyboard();
    return outcome;
}

}  // namespace appgen
