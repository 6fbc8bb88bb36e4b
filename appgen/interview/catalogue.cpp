// SPDX-License-Identifier: GPL-2.0-or-later
#include "appgen/interview/catalogue.h"

namespace appgen {

// The tables themselves are the kit's (kit.cpp), filled when it is read.

const PageInfo& PositionPage(int position) {
    return Pages[position - 1];
}
const PageInfo& GeneralInfoPage() {
    return Pages[7];
}
const PageInfo& EssayPage() {
    return Pages[8];
}

void ResetCatalogue() {
    for (QuestionRecord& record : QuestionCatalogue) record.answer.Clear();
}

}  // namespace appgen
