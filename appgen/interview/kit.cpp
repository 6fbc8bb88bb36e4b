// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the compiled kit into the program-wide tables. The blob is checked whole first (a reader
// that stops at the first fault), then read a second time into the tables, so that a damaged kit
// never leaves half a group's data behind. Images stay in the blob: it lives as long as the program.
#include "appgen/interview/kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "appgen/interview/catalogue.h"
#include "appgen/interview/interview.h"
#include "appgen/interview/prefill.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/images.h"
#include "appgen/shell/menu.h"

namespace appgen {

namespace {

using formats::KitMaxQuestions;

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
constexpr int LastPageRow = 23;  // row 25 is the abort question's, row 24 stays free
constexpr uint8_t NarrowColumn = 33, WideColumn = 32, NarrowWidth = 18, WideWidth = 20;
constexpr uint8_t FirstMenuRow = 15;
constexpr int GeneralSlot = 7, EssaySlot = 8;

// Reads the body in order; every read checks the room left and remembers the first fault.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    const char* fault = nullptr;

    bool Fail(const char* why) {
        if (!fault) fault = why;
        at = end;
        return false;
    }
    uint8_t U8() {
        if (at >= end) return Fail("it ends too early"), 0;
        return *at++;
    }
    uint16_t U16() {
        const uint8_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    Text Str(int limit) {
        const int length = U8();
        if (length > limit) return Fail("a text is longer than its limit"), Text();
        if (end - at < length) return Fail("it ends too early"), Text();
        Text t(std::string_view(reinterpret_cast<const char*>(at), static_cast<size_t>(length)));
        at += length;
        return t;
    }
    // A picture of 80 columns and at most maxHeight rows.
    ScreenImage Image(int minHeight, int maxHeight) {
        const uint8_t* start = at;
        const int width = U16(), height = U16(), count = U16();
        if (fault) return {nullptr};
        if (width != ScreenColumns || height < minHeight || height > maxHeight || count != width * height * 2)
            return Fail("a picture has the wrong size"), ScreenImage{nullptr};
        if (end - at < count) return Fail("it ends too early"), ScreenImage{nullptr};
        at += count;
        return {start};
    }
};

struct Field {
    uint8_t column, row, maxLength;
    Text wording;
};

// The fields of a page resting at PageTopRow, inside the frame of a picture of the given height.
int ReadFields(Reader& r, int height, Field* out, int room) {
    const int count = r.U8();
    if (count > room) return r.Fail("too many answer fields"), 0;
    for (int i = 0; i < count; ++i) {
        Field f{r.U8(), r.U8(), r.U8(), r.Str(80)};
        if (r.fault) return 0;
        if (f.maxLength < 1 || f.column < 2 || f.column + f.maxLength - 1 > ScreenColumns - 1 ||
            f.row <= PageTopRow || f.row >= PageTopRow + height - 1)
            return r.Fail("an answer field lies outside its page"), 0;
        out[i] = f;
    }
    return count;
}

struct Parsed {
    KitWords words;
    ScreenImage title, header, menu, closing;
    int positions;
    std::array<Text, formats::KitMaxPositions> labels;
    std::array<ScreenImage, PageCount> pages;
    std::array<int, PageCount> firstField, fieldCount;
    std::array<Field, KitMaxQuestions> fields;
};

// Static: a kit is read at start, and the program allocates nothing while it runs.
Parsed Staged;

uint8_t MenuWidth(int entry, int entries) {
    return entry == 1 || entry == entries ? NarrowWidth : WideWidth;
}

bool Parse(const uint8_t* bytes, size_t size, Parsed& p, const char*& why) {
    using namespace formats;
    if (size < static_cast<size_t>(KitHeaderBytes) || std::memcmp(bytes, KitMagic, sizeof KitMagic) != 0)
        return why = "it is no kit", false;
    if ((bytes[8] | bytes[9] << 8) != KitVersion) return why = "it is of another version", false;
    const uint32_t bodySize = KitU32(bytes + 12);
    if (bodySize != size - KitHeaderBytes) return why = "it is cut short or too long", false;
    if (KitChecksum(bytes + KitHeaderBytes, bodySize) != KitU32(bytes + 16))
        return why = "its checksum is wrong", false;

    Reader r{bytes + KitHeaderBytes, bytes + size};
    KitWords& w = p.words;
    w.name = r.Str(30);
    w.title = r.Str(60);
    w.deviceMask = r.U16();
    w.uploadWording = r.Str(80);
    w.boardCount = r.U8();
    if (w.boardCount < 1 || w.boardCount > KitMaxBoards) r.Fail("the number of boards is wrong");
    for (int i = 0; i < w.boardCount && !r.fault; ++i) w.boards[i] = {r.Str(40), r.Str(40)};
    w.creditCount = r.U8();
    if (w.creditCount > KitMaxCreditLines) r.Fail("too many credit lines");
    for (int i = 0; i < w.creditCount && !r.fault; ++i) w.credits[i] = r.Str(80);
    w.screenCreditCount = r.U8();
    if (w.screenCreditCount > KitMaxScreenCredits) r.Fail("too many credit rows");
    for (int i = 0; i < w.screenCreditCount && !r.fault; ++i) w.screenCredits[i] = r.Str(160);
    w.closingLineCount = r.U8();
    if (w.closingLineCount > KitMaxClosingLines) r.Fail("too many closing lines");
    for (int i = 0; i < w.closingLineCount && !r.fault; ++i) w.closingLines[i] = r.Str(ScreenColumns - 3);

    // The number of positions, then the pictures in the order of the catalogue.
    p.positions = r.U8();
    if (!r.fault && (p.positions < 1 || p.positions > KitMaxPositions))
        r.Fail("the number of positions is wrong");
    p.title = r.Image(1, ScreenRows - 6);   // rests at row 7
    p.header = r.Image(1, PageTopRow - 2);  // row 13 stays blank
    p.menu = r.Image(1, LastPageRow - PageTopRow + 1);
    std::array<ScreenImage, PageCount> pictures{};
    for (int i = 0; i < p.positions + 2 && !r.fault; ++i)
        pictures[i] = r.Image(3, LastPageRow - PageTopRow + 1);
    p.closing = r.Image(1, ScreenRows);
    for (int i = 0; i < p.positions && !r.fault; ++i) {
        p.labels[i] = r.Str(30);
        if (p.labels[i].Length() != MenuWidth(i + 1, p.positions + 1))
            r.Fail("a menu label has the wrong width");
    }
    int fields = 0;
    auto page = [&](int slot, const ScreenImage& image) {
        if (r.fault) return;
        const int height = image.Height();
        p.pages[slot] = image;
        p.firstField[slot] = fields;
        p.fieldCount[slot] = ReadFields(r, height, p.fields.data() + fields, KitMaxQuestions - fields);
        if (!r.fault && p.fieldCount[slot] == 0) r.Fail("a page has no answer field");
        fields += p.fieldCount[slot];
    };
    for (int i = 0; i < p.positions; ++i) page(i, pictures[i]);
    page(GeneralSlot, pictures[p.positions]);
    page(EssaySlot, pictures[p.positions + 1]);
    if (!r.fault && r.at != r.end) r.Fail("it has bytes behind its end");
    if (r.fault) return why = r.fault, false;
    return true;
}

void Install(const Parsed& p) {
    Kit = p.words;
    TitleImage = p.title;
    HeaderImage = p.header;
    MenuImage = p.menu;
    ClosingImage = p.closing;
    ScreenImage* const positionImages[formats::KitMaxPositions] = {
        &ArtistPageImage, &MusicianPageImage, &ProgrammerPageImage,  &LiteraturePageImage,
        &ModderPageImage, &CourierPageImage,  &DistributionPageImage};
    ScreenImage* const slots[PageCount] = {positionImages[0], positionImages[1],     positionImages[2],
                                           positionImages[3], positionImages[4],     positionImages[5],
                                           positionImages[6], &GeneralInfoPageImage, &EssayPageImage};
    QuestionCatalogue = {};
    Pages = {};
    InitialPositionEntries = {};
    int record = 1;
    for (int slot = 0; slot < PageCount; ++slot) {
        *slots[slot] = ScreenImage{nullptr};
        if (slot < formats::KitMaxPositions && slot >= p.positions) continue;
        *slots[slot] = p.pages[slot];
        const int first = record;
        for (int i = 0; i < p.fieldCount[slot]; ++i) {
            const Field& f = p.fields[p.firstField[slot] + i];
            QuestionCatalogue[record++ - 1] = {f.column, f.row, f.maxLength, f.wording, {}};
        }
        Pages[slot] = {slots[slot], static_cast<uint8_t>(first), static_cast<uint8_t>(record - 1),
                       static_cast<uint8_t>(slot < formats::KitMaxPositions ? slot + 1 : 0)};
    }
    QuestionTotal = record - 1;
    HandleRecord = Pages[GeneralSlot].firstQuestion;
    RealNameRecord = p.fieldCount[GeneralSlot] > 1 ? HandleRecord + 1 : 0;
    const int entries = p.positions + 1;
    for (int i = 1; i <= entries; ++i) {
        const uint8_t width = MenuWidth(i, entries);
        PositionEntry& e = InitialPositionEntries[i - 1];
        e.column = width == NarrowWidth ? NarrowColumn : WideColumn;
        e.row = static_cast<uint8_t>(FirstMenuRow + i - 1);
        e.label = i < entries ? p.labels[i - 1] : Text("       QUIT       ");
        e.applied = false;
    }
    MenuEntryCount = entries;
    QuitPosition = static_cast<uint8_t>(entries);
    ResetInterview();
}

// The appended kit's own room: it lives for the whole run.
uint8_t AppendedKit[formats::KitMaxBytes];

}  // namespace

KitWords Kit;
ScreenImage TitleImage{nullptr}, HeaderImage{nullptr}, MenuImage{nullptr}, ClosingImage{nullptr};
ScreenImage ArtistPageImage{nullptr}, MusicianPageImage{nullptr}, ProgrammerPageImage{nullptr},
    LiteraturePageImage{nullptr}, ModderPageImage{nullptr}, CourierPageImage{nullptr},
    DistributionPageImage{nullptr}, GeneralInfoPageImage{nullptr}, EssayPageImage{nullptr};
std::array<QuestionRecord, QuestionCount> QuestionCatalogue{};
int QuestionTotal = 0;
int HandleRecord = 0;
int RealNameRecord = 0;
std::array<PageInfo, PageCount> Pages{};
PositionTable InitialPositionEntries{};
int MenuEntryCount = 0;
uint8_t QuitPosition = 0;

bool LoadKit(const uint8_t* bytes, size_t size, const char*& why) {
    why = nullptr;
    if (!Parse(bytes, size, Staged, why)) return false;
    Install(Staged);
    return true;
}

uint8_t* KitRoom() {
    return AppendedKit;
}

bool LoadKitFile(const char* path, uint8_t* room, const char*& why) {
    std::FILE* file = std::fopen(path, "rbe");
    if (!file) return why = "it cannot be read", false;
    const size_t size = std::fread(room, 1, formats::KitMaxBytes, file);
    std::fclose(file);
    return LoadKit(room, size, why);
}

int LoadAppendedKit(const char* path, const char*& why) {
    using namespace formats;
    why = nullptr;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t footer[KitFooterBytes];
    const off_t end = ::lseek(fd, 0, SEEK_END);
    int result = 0;
    if (end >= KitFooterBytes && ::pread(fd, footer, sizeof footer, end - KitFooterBytes) == KitFooterBytes &&
        std::memcmp(footer + 4, KitFooterTag, sizeof KitFooterTag) == 0) {
        const uint32_t size = KitU32(footer);
        result = -1;
        if (size > KitMaxBytes || static_cast<off_t>(size) > end - KitFooterBytes)
            why = "its size is wrong";
        else if (::pread(fd, AppendedKit, size, end - KitFooterBytes - size) != static_cast<ssize_t>(size))
            why = "it cannot be read";
        else if (LoadKit(AppendedKit, size, why))
            result = 1;
    }
    ::close(fd);
    return result;
}

namespace {

// The program's own kit is in the tables before main runs, so that everything that looks at them
// (the tests included) finds a group's data.
bool LoadBuiltInKit() {
    const KitBytes kit = BuiltInKit();
    const char* why = nullptr;
    return LoadKit(kit.bytes, kit.size, why);
}

const bool BuiltInLoaded = LoadBuiltInKit();

}  // namespace

}  // namespace appgen
