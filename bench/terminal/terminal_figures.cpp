// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the terminal display. A scripted interview runs on the headless machine while one writer
// per colour mode presents every frame and key wait; frames are sorted by what changed (melt, fade,
// menu colour cycle, slide, key echo) and their bytes counted. ncurses presents the same pages as the
// peer, checked through libvterm. Then appgen itself runs in a pseudo-terminal to measure the CPU it
// takes while it waits for a key.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appgen/interview/interview.h"
#include "appgen/shell/effects.h"
#include "appgen/shell/program.h"
#include "bench/terminal/counting_pty.h"
#include "bench/terminal/ncurses_replay.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/headless/headless_display.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_writer.h"
#include "platform/vga.h"

namespace {

using namespace platform;

bool failed = false;  // the peer did not show the same pages: its figures mean nothing
using namespace platform::terminal;

// Echo: a key wait showing what the last key did (a few cells, the cursor). KindCount: any other key
// wait or delay.
enum Kind { Melt, Fade, Menu, Slide, Echo, Other, KindCount };
constexpr const char* KindNames[] = {"melt", "fade", "menu", "slide", "echo"};
constexpr int MenuDacIndex = 1;    // the entry the menu's colour cycle changes
constexpr int EchoMostCells = 80;  // more than a line changed is a new page, no echo

int64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

int Count(std::string_view haystack, std::string_view needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

struct ModeFigures {
    explicit ModeFigures(ColourMode mode)
        : mode(mode), writer({mode, Charset::Utf8, true}), naive({mode, Charset::Utf8, true}) {}
    ColourMode mode;
    vaskbench::CountingPty pty{true};  // raw, as the display sets its terminal
    TerminalWriter writer;
    TerminalWriter naive;  // redraws the whole page whenever anything changed
    std::array<uint64_t, KindCount> bytes{}, frames{}, syncBytes{};
    std::array<int, KindCount> maxPaletteUpdates{};
    uint64_t total = 0, naiveTotal = 0, syncTotal = 0;
    std::vector<int64_t> cpuNs;
};

// ncurses presenting the same pages.
struct PeerFigures {
    vaskbench::NcursesReplay replay;
    std::array<uint64_t, KindCount> bytes{}, frames{};
    uint64_t total = 0, checked = 0, wrong = 0;
    std::string firstWrong;
    std::vector<int64_t> cpuNs, updateNs;
};

double Median(std::vector<int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]) / 1000.0;
}

// What a viewer sees in a cell: glyph and the two colours as RGB.
struct Seen {
    char32_t glyph;
    uint32_t fg, bg;
    bool operator==(const Seen&) const = default;
};

uint32_t SeenRgb(const Pc& pc, uint8_t colour) {
    const int i = AttributeToDacIndex(colour) * 3;
    return uint32_t{pc.dac[i]} << 16 | uint32_t{pc.dac[i + 1]} << 8 | pc.dac[i + 2];
}

class FigureDisplay final : public Display {
  public:
    FigureDisplay(Display& inner, bool withPeer) : inner_(inner) {
        for (ColourMode mode :
             {ColourMode::Palette, ColourMode::TrueColour, ColourMode::Indexed256, ColourMode::Sixteen})
            modes.push_back(std::make_unique<ModeFigures>(mode));
        if (withPeer) peer = std::make_unique<PeerFigures>();
        seen_.fill({0xFFFFFFFF, 0, 0});
    }

    bool VirtualTime() const override { return inner_.VirtualTime(); }
    bool HasInput() const override { return inner_.HasInput(); }
    void Present(const Pc& pc, PresentMoment moment) override {
        if (moment.reason == PresentReason::Frame) Measure(pc, Classify(pc));
        if (moment.reason == PresentReason::Delay) Measure(pc, KindCount);
        if (moment.reason == PresentReason::KeyWait) Measure(pc, KeyWaitKind(pc));
        inner_.Present(pc, moment);
    }
    void Tone(uint16_t hz) override { inner_.Tone(hz); }
    void Finish(Pc& pc, const platform::Ending& end) override { inner_.Finish(pc, end); }

    std::vector<std::unique_ptr<ModeFigures>> modes;
    std::unique_ptr<PeerFigures> peer;
    uint64_t floorBytes = 0;
    uint64_t presents = 0;

  private:
    Kind Classify(const Pc& pc) {
        const TextPage& page = VisiblePage(pc);
        const bool pageChanged = havePrevious_ && page != previousPage_;
        int dacChanges = 0;
        bool menuEntryChanged = false;
        for (int c = 0; c < 16; ++c) {
            const int i = AttributeToDacIndex(static_cast<uint8_t>(c)) * 3;
            if (havePrevious_ && std::memcmp(&pc.dac[i], &previousDac_[i], 3) != 0) {
                ++dacChanges;
                menuEntryChanged = menuEntryChanged || i == MenuDacIndex * 3;
            }
        }
        previousPage_ = page;
        previousDac_ = pc.dac;
        havePrevious_ = true;
        // The melt dims the screen over its last levels; a fade starts once the page stands still.
        Kind kind = Other;
        if (pageChanged && !seenFade_) kind = Melt;
        if (pageChanged && dacChanges == 0 && seenFade_) kind = Slide;
        if (!pageChanged && dacChanges == 1 && menuEntryChanged) kind = Menu;
        if (!pageChanged && dacChanges > 0 && kind != Menu) kind = Fade;
        seenFade_ = seenFade_ || kind == Fade;
        return kind;
    }

    // A key wait after a key changed a few cells or moved the cursor, and no colour.
    Kind KeyWaitKind(const Pc& pc) const {
        if (!havePresented_ || pc.dac != presentedDac_) return KindCount;
        const TextPage& page = VisiblePage(pc);
        int changed = 0;
        for (int i = 0; i < Columns * Rows; ++i)
            changed += page[i * 2] != presentedPage_[i * 2] || page[i * 2 + 1] != presentedPage_[i * 2 + 1];
        const bool cursorMoved =
            pc.cursor.column != presentedCursor_.column || pc.cursor.row != presentedCursor_.row;
        return (changed > 0 && changed <= EchoMostCells) || (changed == 0 && cursorMoved) ? Echo : KindCount;
    }

    void Measure(const Pc& pc, Kind kind) {
        ++presents;
        const bool blink = CharacterBlinkOn(pc.frame);
        CountFloor(pc, blink);
        presentedPage_ = VisiblePage(pc);
        presentedDac_ = pc.dac;
        presentedCursor_ = pc.cursor;
        havePresented_ = true;
        bool counted = kind != KindCount;  // CPU is compared over the frames and the key waits that drew
        std::vector<int64_t> spentByMode;
        for (auto& m : modes) {
            std::string out;
            const int64_t start = ThreadCpuNs();
            m->writer.RenderFrame(pc, blink, out);
            for (size_t done = 0; done < out.size();) {
                const ssize_t n = write(m->pty.slave(), out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            const int64_t spent = ThreadCpuNs() - start;
            if (m->pty.Take().size() != out.size()) std::fprintf(stderr, "the terminal lost bytes\n");
            counted = counted || !out.empty();
            spentByMode.push_back(spent);
            m->total += out.size();
            m->syncTotal += 8 * (Count(out, "\x1b[?2026h") + Count(out, "\x1b[?2026l"));
            std::string full;
            m->naive.Invalidate();
            m->naive.RenderFrame(pc, blink, full);
            m->naiveTotal += full.size();
            if (kind != KindCount) {
                m->bytes[kind] += out.size();
                ++m->frames[kind];
                m->maxPaletteUpdates[kind] = std::max(m->maxPaletteUpdates[kind], Count(out, "\x1b]4;"));
                m->syncBytes[kind] += 8 * (Count(out, "\x1b[?2026h") + Count(out, "\x1b[?2026l"));
            }
        }
        for (size_t i = 0; counted && i < modes.size(); ++i) modes[i]->cpuNs.push_back(spentByMode[i]);
        if (peer) PresentPeer(pc, kind, blink, counted);
    }

    void PresentPeer(const Pc& pc, Kind kind, bool blink, bool counted) {
        int64_t spent = 0, update = 0;
        const std::string out = peer->replay.Present(pc, blink, spent, update);
        if (counted) {
            peer->cpuNs.push_back(spent);
            peer->updateNs.push_back(update);
        }
        peer->total += out.size();
        if (kind != KindCount) {
            peer->bytes[kind] += out.size();
            ++peer->frames[kind];
        }
        ++peer->checked;
        if (const std::string wrong = peer->replay.Mismatch(pc, blink); !wrong.empty()) {
            if (peer->wrong++ == 0)
                peer->firstWrong = "presentation " + std::to_string(presents) + ": " + wrong;
        }
    }

    // The floor: the glyph bytes of every cell whose look changed, and not a byte more.
    void CountFloor(const Pc& pc, bool blink) {
        const TextPage& page = VisiblePage(pc);
        for (int i = 0; i < Columns * Rows; ++i) {
            const uint8_t code = page[i * 2], attribute = page[i * 2 + 1];
            Seen s{Cp437ToUnicode[code], SeenRgb(pc, attribute & 15), SeenRgb(pc, (attribute >> 4) & 7)};
            if ((attribute & 0x80) && !blink) s.glyph = U' ';
            if (s.glyph == U' ' || s.glyph == U'\u00a0' || code == 0) s = {U' ', 0, s.bg};
            if (s == seen_[i]) continue;
            seen_[i] = s;
            floorBytes += pc.loadedGlyphs[code] && pc.glyphStandIn[code] ? std::strlen(pc.glyphStandIn[code])
                                                                         : Cp437ToUtf8[code].size();
        }
    }

    Display& inner_;
    TextPage presentedPage_{};
    std::array<uint8_t, 768> presentedDac_{};
    CursorState presentedCursor_{};
    bool havePresented_ = false;
    TextPage previousPage_{};
    std::array<uint8_t, 768> previousDac_{};
    bool havePrevious_ = false, seenFade_ = false;
    std::array<Seen, Columns * Rows> seen_{};
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The screen as the launcher leaves it: its device menu and the line before the program starts.
void FillLauncherScreen(Pc& pc) {
    const char* lines[] = {"1) Sound Blaster  2) PC Speaker  3) Disney Sound Source  4) No music", "",
                           "Please wait. . ."};
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; lines[row][c]; ++c)
            pc.colourText[(row * Columns + c) * 2] = static_cast<uint8_t>(lines[row][c]);
    }
}

// The worst case of the melt: every cell holds text.
void FillTextPage(Pc& pc) {
    for (int i = 0; i < Columns * Rows; ++i) {
        pc.colourText[i * 2] =
            static_cast<uint8_t>("C:\\VASK>dir /w APPGEN.EXE MUSIC.MOD README.TXT "[i % 45]);
        pc.colourText[i * 2 + 1] = 0x07;
    }
}

double MeanBytes(const std::array<uint64_t, KindCount>& bytes, const std::array<uint64_t, KindCount>& frames,
                 int kind) {
    return frames[kind] ? double(bytes[kind]) / double(frames[kind]) : 0.0;
}

// The same presentations through ncurses, and each mode of ours as a ratio to it.
void PrintPeerFigures(const FigureDisplay& figures, const FigureDisplay& melt) {
    const PeerFigures& peer = *figures.peer;
    std::printf(
        "\nAgainst ncurses (TERM=xterm-256color, colours 0-15 set with init_color, the page into stdscr,\n"
        "wnoutrefresh and doupdate at every presentation, idlok on, into a pseudo-terminal); ours/nc is\n"
        "bytes (or CPU) of ours over those of ncurses, below 1 where ours is smaller.\n");
    std::printf("%-12s %10s", "", "ncurses");
    for (const auto& m : figures.modes)
        std::printf(" %10s %7s", std::string(ColourModeName(m->mode)).c_str(), "ours/nc");
    std::printf("\n");
    const auto row = [&](const char* name, double ncurses, auto ours) {
        std::printf("%-12s %10.1f", name, ncurses);
        for (size_t i = 0; i < figures.modes.size(); ++i) {
            const double value = ours(i);
            std::printf(" %10.1f %6.2fx", value, ncurses > 0 ? value / ncurses : 0.0);
        }
        std::printf("\n");
    };
    for (int k = 0; k <= Echo; ++k) {
        row(KindNames[k], MeanBytes(peer.bytes, peer.frames, k),
            [&](size_t i) { return MeanBytes(figures.modes[i]->bytes, figures.modes[i]->frames, k); });
    }
    row("full melt", MeanBytes(melt.peer->bytes, melt.peer->frames, Melt),
        [&](size_t i) { return MeanBytes(melt.modes[i]->bytes, melt.modes[i]->frames, Melt); });
    row("interview", double(peer.total), [&](size_t i) { return double(figures.modes[i]->total); });
    row("CPU us/frame", Median(peer.cpuNs), [&](size_t i) { return Median(figures.modes[i]->cpuNs); });
    for (const auto& m : figures.modes) {
        std::printf("%s without the synchronized-output wrapper (ncurses has none):",
                    std::string(ColourModeName(m->mode)).c_str());
        for (int k = 0; k <= Echo; ++k) {
            std::printf(" %s %.1f", KindNames[k],
                        m->frames[k] ? double(m->bytes[k] - m->syncBytes[k]) / double(m->frames[k]) : 0.0);
        }
        std::printf(" interview %llu\n", static_cast<unsigned long long>(m->total - m->syncTotal));
    }
    std::printf("ncurses CPU per frame in wnoutrefresh and doupdate alone: %.1f us (the rest fills stdscr)\n",
                Median(peer.updateNs));
    std::printf(
        "frames: echo %llu; ncurses start-up %llu bytes (not counted); CPU: median over the %zu frames and\n"
        "key waits that drew, from the page to the bytes written into the pseudo-terminal.\n",
        static_cast<unsigned long long>(peer.frames[Echo]),
        static_cast<unsigned long long>(peer.replay.setupBytes()), peer.cpuNs.size());
    for (const FigureDisplay* run : {&figures, &melt}) {
        const PeerFigures& p = *run->peer;
        if (p.wrong == 0) {
            std::printf(
                "libvterm: the ncurses terminal showed the emulated page at all %llu presentations%s.\n",
                static_cast<unsigned long long>(p.checked), run == &melt ? " of the full melt" : "");
        } else {
            std::printf("libvterm: the ncurses terminal differs at %llu of %llu presentations; first at %s\n",
                        static_cast<unsigned long long>(p.wrong), static_cast<unsigned long long>(p.checked),
                        p.firstWrong.c_str());
            failed = true;
        }
    }
}

void PrintInterviewFigures() {
    const std::string keys = ReadText(std::string(VASK_SOURCE_DIR) + "/tests/data/e2e/full.keys");
    std::unique_ptr<Display> headless = MakeHeadlessDisplay({});
    StartMachine(*headless, ParseKeyScript(keys).keys);
    FillLauncherScreen(ThePc());
    appgen::ResetInterview();
    FigureDisplay figures(*headless, true);
    machine::AttachDisplay(&figures);
    const auto home = std::filesystem::current_path();
    const auto dir =
        std::filesystem::temp_directory_path() / ("vask-terminal-figures-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    appgen::RunApplicationGenerator();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    machine::AttachDisplay(headless.get());

    // The melt alone over a page full of text.
    std::unique_ptr<Display> meltHeadless = MakeHeadlessDisplay({});
    StartMachine(*meltHeadless);
    FillTextPage(ThePc());
    FigureDisplay melt(*meltHeadless, true);
    machine::AttachDisplay(&melt);
    appgen::MeltScreen();
    machine::AttachDisplay(meltHeadless.get());

    std::printf(
        "Scripted interview (tests/data/e2e/full.keys), %llu presentations; bytes per frame are means.\n",
        static_cast<unsigned long long>(figures.presents));
    std::printf("%-10s %9s %9s %9s %9s %9s %11s %10s %10s %8s %9s %12s\n", "mode", "melt", "fade", "menu",
                "slide", "full melt", "interview", "naive", "floor", "naive/x", "fade OSC4", "CPU us/frame");
    for (size_t mode = 0; mode < figures.modes.size(); ++mode) {
        const auto& m = figures.modes[mode];
        std::printf("%-10s", std::string(ColourModeName(m->mode)).c_str());
        for (int k = 0; k <= Slide; ++k) {
            const double mean = m->frames[k] ? double(m->bytes[k]) / double(m->frames[k]) : 0.0;
            std::printf(" %9.1f", mean);
        }
        const double median = Median(m->cpuNs);
        const auto& fullMelt = melt.modes[mode];
        std::printf(" %9.1f", fullMelt->frames[Melt]
                                  ? double(fullMelt->bytes[Melt]) / double(fullMelt->frames[Melt])
                                  : 0.0);
        std::printf(" %11llu %10llu %10llu %8.1f %9d %12.2f\n", static_cast<unsigned long long>(m->total),
                    static_cast<unsigned long long>(m->naiveTotal),
                    static_cast<unsigned long long>(figures.floorBytes),
                    m->total ? double(m->naiveTotal) / double(m->total) : 0.0, m->maxPaletteUpdates[Fade],
                    median);
    }
    const auto& p = figures.modes.front();
    std::printf(
        "frames: melt %llu, fade %llu, menu %llu, slide %llu, other %llu; palette mode bytes: melt %llu,\n"
        "fade %llu, menu %llu, slide %llu, other frames %llu, key waits %llu\n",
        static_cast<unsigned long long>(p->frames[Melt]), static_cast<unsigned long long>(p->frames[Fade]),
        static_cast<unsigned long long>(p->frames[Menu]), static_cast<unsigned long long>(p->frames[Slide]),
        static_cast<unsigned long long>(p->frames[Other]), static_cast<unsigned long long>(p->bytes[Melt]),
        static_cast<unsigned long long>(p->bytes[Fade]), static_cast<unsigned long long>(p->bytes[Menu]),
        static_cast<unsigned long long>(p->bytes[Slide]), static_cast<unsigned long long>(p->bytes[Other]),
        static_cast<unsigned long long>(p->total - p->bytes[Melt] - p->bytes[Fade] - p->bytes[Menu] -
                                        p->bytes[Slide] - p->bytes[Other]));
    std::printf(
        "melt, fade, menu, slide: mean bytes per frame of the run, the melt over the launcher's lines;\n"
        "full melt: mean bytes per frame melting a page full of text.\n");
    std::printf(
        "naive: the whole page again at every presentation (each frame and key wait); floor: the glyph\n"
        "bytes of the cells whose look changed; fade OSC4: most palette updates in one fade frame.\n");
    PrintPeerFigures(figures, melt);
}

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;
    unsigned long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs appgen in a pseudo-terminal with a key script that ends where the program waits, then
// measures its CPU over a few seconds of waiting.
double IdleCpuPercent(const std::string& appgen, const std::string& keys, const char* colours) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vask-idle-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string keysPath = dir + "/wait.keys";
    std::ofstream(keysPath) << keys;
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        setenv("VASK_DISPLAY", "terminal", 1);
        setenv("VASK_KEYS", keysPath.c_str(), 1);
        setenv("VASK_COLOURS", colours, 1);
        setenv("TERM", "xterm-256color", 1);
        execl(appgen.c_str(), appgen.c_str(), static_cast<char*>(nullptr));
        _exit(123);
    }
    // Drain the output meanwhile so that the program never blocks on a full terminal.
    const auto drainFor = [&](int ms) {
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        const int64_t until = int64_t{end.tv_sec} * 1000 + end.tv_nsec / 1000000 + ms;
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t left = until - (int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
            if (left <= 0) return;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) > 0) {
                char buffer[4096];
                if (read(master, buffer, sizeof buffer) <= 0) return;
            }
        }
    };
    drainFor(10000);  // the title has passed, the script is typed and the program waits
    const double before = ProcessCpuSeconds(pid);
    drainFor(5000);
    const double after = ProcessCpuSeconds(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    std::filesystem::remove_all(dir);
    return (after - before) / 5.0 * 100.0;
}

}  // namespace

int main(int argc, char** argv) {
    PrintInterviewFigures();
    if (argc > 1) {
        const std::string appgen = std::filesystem::absolute(std::string(argv[1]) + "/appgen").string();
        std::printf("Idle CPU while waiting for a key (appgen in a pseudo-terminal, 5 s):\n");
        const char* mode = "palette";
        std::printf(
            "  field editor %5.2f%%   position menu (colour cycle) %5.2f%%   closing picture %5.2f%%\n",
            IdleCpuPercent(appgen, "", mode), IdleCpuPercent(appgen, "Bo{F10}{F10}", mode),
            IdleCpuPercent(appgen, "{Esc}y", mode));
    }
    return failed ? 1 : 0;
}
