// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/application_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "appgen/interview/kit.h"
#include "appgen/shell/menu.h"

namespace inbox {

namespace {

using appgen::Text;

constexpr size_t NoticeWidth = 70;
constexpr size_t QuestionRuleLength = 75;
constexpr size_t TrailerRuleLength = 70;
constexpr size_t BoardNameWidth = 19;
constexpr std::string_view TitleStart = "Application for ";
constexpr std::string_view NoticeStart = "Applicant not applying for ";
constexpr std::string_view AnswerStart = "> ";
constexpr std::string_view Omitted = "omitted question";

std::string Filled(std::string text) {
    if (text.size() < NoticeWidth) text.append(NoticeWidth - text.size(), ' ');
    return text;
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Walks the file's lines in the order the program writes them; the first mismatch is the reason.
class Walk {
  public:
    explicit Walk(std::string_view bytes) : rest_(bytes) {}

    bool Fail(const std::string& why) {
        if (reason_.empty()) reason_ = "line " + std::to_string(line_) + ": " + why;
        return false;
    }
    const std::string& Reason() const { return reason_; }

    // The next line without its CR LF.
    bool Next(std::string_view& out) {
        if (!reason_.empty()) return false;
        ++line_;
        if (rest_.empty()) return Fail("the file ends early");
        const size_t end = rest_.find("\r\n");
        if (end == std::string_view::npos) return Fail("a line does not end in CR LF");
        out = rest_.substr(0, end);
        rest_.remove_prefix(end + 2);
        for (const char c : out)
            if (static_cast<unsigned char>(c) < 0x20) return Fail("a control byte where text belongs");
        return true;
    }
    bool Expect(std::string_view wanted, const char* what) {
        std::string_view got;
        if (!Next(got)) return false;
        return got == wanted || Fail(std::string("not the ") + what + " this kit writes");
    }
    bool BoxHeader(const std::string& title, const char* what) {
        const std::string run(title.size(), '\xC4');
        return Expect("\xDA" + run + "---\xF9\xFA.", what) && Expect("\xB3 " + title, what) &&
               Expect("\xC0" + run + "---\xF9\xFA.", what);
    }
    // One section's answers; the handle's record also hands back the handle.
    bool Answers(int first, int last, std::string* handle) {
        for (int i = first; i <= last; ++i) {
            const appgen::QuestionRecord& record = appgen::Question(i);
            if (!record.question.Empty() && !(Expect(std::string(QuestionRuleLength, '-'), "question rule") &&
                                              Expect(record.question.View(), "question")))
                return false;
            std::string_view answer;
            if (!Next(answer)) return false;
            if (answer.substr(0, 2) != AnswerStart) return Fail("an answer line must start with \"> \"");
            answer.remove_prefix(2);
            if (answer.size() > record.maxLength && answer != Omitted)
                return Fail("an answer is longer than its field");
            if (i == appgen::HandleRecord && handle) *handle = answer == Omitted ? "" : std::string(answer);
        }
        return true;
    }
    bool AtEnd() { return rest_.empty() || Fail("more follows the last line"); }

  private:
    std::string_view rest_;
    int line_ = 0;
    std::string reason_;
};

}  // namespace

bool LoadPageKit(const std::string& webFolder, std::string& why) {
    const std::string path = webFolder + "/kit.bin";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    uint8_t* room = appgen::KitRoom();
    size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, room + size, formats::KitMaxBytes - size);
        if (n <= 0) break;
        size += static_cast<size_t>(n);
        if (size == formats::KitMaxBytes) break;
    }
    ::close(fd);
    const char* fault = nullptr;
    if (!appgen::LoadKit(room, size, fault)) {
        why = path + ": " + (fault ? fault : "damaged");
        return false;
    }
    return true;
}

// The program's own rule, so that a file sent in is named as the program named it.
std::string FileNameForHandle(std::string_view handle) {
    return appgen::ApplicationFileName(appgen::Text(handle)).Str();
}

CheckedApplication CheckApplication(std::string_view bytes) {
    CheckedApplication result;
    // The title holds the handle filled out to a fixed width; the general section holds it exactly,
    // so the title is held against the handle once that is known.
    Walk walk(bytes);
    std::string_view top, titleLine;
    if (!walk.Next(top) || !walk.Next(titleLine)) {
        result.reason = walk.Reason();
        return result;
    }
    if (titleLine.substr(0, 2) != "\xB3 " || titleLine.substr(2, TitleStart.size()) != TitleStart) {
        result.reason = "not an application file: it does not start with the title \"Application for\"";
        return result;
    }
    const std::string run(titleLine.size() - 2, '\xC4');
    std::string handle;
    bool ok = (top == "\xDA" + run + "---\xF9\xFA." || walk.Fail("not the title box this kit writes")) &&
              walk.Expect("\xC0" + run + "---\xF9\xFA.", "title box");
    const appgen::PageInfo& general = appgen::GeneralInfoPage();
    const appgen::PageInfo& essay = appgen::EssayPage();
    ok = ok && walk.BoxHeader("General Information", "section title") &&
         walk.Answers(general.firstQuestion, general.lastQuestion, &handle) &&
         walk.BoxHeader("Essay", "section title") &&
         walk.Answers(essay.firstQuestion, essay.lastQuestion, nullptr);
    for (int p = 1; ok && p < appgen::MenuEntryCount; ++p) {
        const std::string label(appgen::InitialPositionEntries[p - 1].label.View());
        const appgen::PageInfo& page = appgen::PositionPage(p);
        const std::string notice = Filled(std::string(NoticeStart) + label);
        std::string_view top2, middle;
        if (!walk.Next(top2) || !walk.Next(middle)) break;
        const bool applied = middle == "\xB3 " + label;
        if (!applied && middle != "\xB3 " + notice) {
            ok = walk.Fail("neither the section nor the notice of a position");
            break;
        }
        const std::string boxRun((applied ? label : notice).size(), '\xC4');
        ok = (top2 == "\xDA" + boxRun + "---\xF9\xFA." || walk.Fail("not the box this kit writes")) &&
             walk.Expect("\xC0" + boxRun + "---\xF9\xFA.", "box");
        if (ok && applied) {
            result.positions.push_back(Trimmed(label));
            ok = walk.Answers(page.firstQuestion, page.lastQuestion, nullptr);
        }
    }
    ok = ok && walk.Expect(std::string(TrailerRuleLength, '-'), "trailer rule") &&
         walk.Expect(appgen::Kit.uploadWording.View(), "upload line");
    for (int i = 0; ok && i < appgen::Kit.boardCount; ++i) {
        const appgen::Board& board = appgen::Kit.boards[i];
        std::string line(board.name.View());
        if (line.size() < BoardNameWidth) line.append(BoardNameWidth - line.size(), ' ');
        ok = walk.Expect(line + std::string(board.address.View()), "board line");
    }
    ok = ok && walk.Expect(std::string(TrailerRuleLength, '-'), "trailer rule");
    for (int i = 0; ok && i < appgen::Kit.creditCount; ++i)
        ok = walk.Expect(appgen::Kit.credits[i].View(), "credits");
    ok = ok && walk.AtEnd();
    if (!ok) {
        result.reason = walk.Reason();
        return result;
    }
    // A handle typed as the words the file uses for an empty answer: the title still names it.
    if (handle.empty() && titleLine.substr(2) == Filled(std::string(TitleStart) + std::string(Omitted)))
        handle = Omitted;
    if (Trimmed(handle).empty()) {
        result.reason = "the handle is empty";
        return result;
    }
    if (titleLine.substr(2) != Filled(std::string(TitleStart) + handle)) {
        result.reason = "line 2: the title does not name the handle of the general information";
        return result;
    }
    result.ok = true;
    result.handle = handle;
    result.fileName = FileNameForHandle(handle);
    return result;
}

}  // namespace inbox
