// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/probe.h"

#include <poll.h>

#include <algorithm>
#include <array>

#include "platform/frame_clock.h"
#include "platform/terminal/terminal_writer.h"
#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

// Length of the escape sequence at the start of s (CSI, or an OSC or DCS string); 0 when it is not
// complete yet or not an escape sequence. A string ends at BEL, at ST, or at an ESC that starts
// something else: urxvt ends its OSC replies with a lone ESC, which is then part of the reply.
size_t SequenceLength(std::string_view s) {
    if (s.size() < 2 || s[0] != '\x1b') return 0;
    if (s[1] == '[') {
        for (size_t i = 2; i < s.size(); ++i) {
            if (s[i] >= 0x40 && s[i] <= 0x7E) return i + 1;
        }
        return 0;
    }
    if (s[1] == ']' || s[1] == 'P') {
        for (size_t i = 2; i < s.size(); ++i) {
            if (s[i] == '\a') return i + 1;
            if (s[i] != '\x1b' || i + 1 >= s.size()) continue;
            if (s[i + 1] == '\\') return i + 2;
            return s[i + 1] == '\x1b' ? i + 1 : i;
        }
        return 0;
    }
    return 0;
}

// The text of an OSC or DCS string without its introducer and terminator.
std::string_view StringBody(std::string_view seq) {
    seq.remove_prefix(2);
    if (!seq.empty() && seq.back() == '\a') {
        seq.remove_suffix(1);
    } else if (seq.size() >= 2 && seq.substr(seq.size() - 2) == "\x1b\\") {
        seq.remove_suffix(2);
    } else if (!seq.empty() && seq.back() == '\x1b') {
        seq.remove_suffix(1);
    }
    return seq;
}

// Reads a decimal number at the start of s; -1 when there is none.
int LeadingNumber(std::string_view s) {
    int n = -1;
    for (const char c : s) {
        if (c < '0' || c > '9') break;
        n = (n < 0 ? 0 : n * 10) + (c - '0');
        if (n > 100000) return -1;
    }
    return n;
}

// "4;N;colour": records the colour of entry N as the terminal wrote it.
void ReadPaletteReply(std::string_view body, TerminalAnswers& answers) {
    body.remove_prefix(2);
    const int index = LeadingNumber(body);
    const size_t semicolon = body.find(';');
    if (index < 0 || index >= 16 || semicolon == std::string_view::npos) return;
    const std::string_view colour = body.substr(semicolon + 1);
    // Only a plain colour goes back to the terminal, never other bytes it may have sent.
    if (colour.empty() || colour.size() > 40 || colour == "?") return;
    for (const char c : colour) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == ':' || c == '/' || c == '#' || c == '.';
        if (!plain) return;
    }
    answers.palette = true;
    answers.paletteEntries[index] = std::string(colour);
}

}  // namespace

std::string ProbeQuery() {
    std::string query = "\x1b[6n";
    query += TakeOverSequence();
    for (int n = 0; n < 16; ++n) {
        query += "\x1b]4;";
        if (n >= 10) query += '1';
        query += static_cast<char>('0' + n % 10);
        query += ";?\x1b\\";
    }
    query += "\x1b[>0q\x1b[>c\x1b[?2026$p\x1b[c";
    return query;
}

bool ParseProbeAnswers(std::string_view received, TerminalAnswers& answers, std::string& leftover) {
    size_t i = 0;
    while (i < received.size()) {
        const std::string_view rest = received.substr(i);
        const size_t length = SequenceLength(rest);
        if (length == 0) {
            leftover += received[i++];
            continue;
        }
        const std::string_view seq = rest.substr(0, length);
        const bool csi = seq[1] == '[';
        if (!csi && seq[1] == ']' && seq.substr(0, 4) == "\x1b]4;") {
            ReadPaletteReply(StringBody(seq), answers);
        } else if (!csi && seq.substr(0, 4) == "\x1bP>|") {
            answers.version = std::string(StringBody(seq).substr(2));
        } else if (csi && seq.substr(0, 8) == "\x1b[?2026;" && seq.size() >= 11 &&
                   seq.substr(seq.size() - 2) == "$y") {
            const char state = seq[8];
            answers.synchronized = state == '1' || state == '2';
        } else if (csi && seq.substr(0, 3) == "\x1b[>" && seq.back() == 'c') {
            answers.deviceKind = LeadingNumber(seq.substr(3));
        } else if (csi && seq.back() == 'R' && answers.cursorColumn == 0 && seq.find(';') != seq.npos &&
                   LeadingNumber(seq.substr(2)) > 0) {
            answers.cursorColumn = std::max(LeadingNumber(seq.substr(seq.find(';') + 1)), 0);
        } else if (csi && IsDeviceAttributes(seq)) {
            answers.answered = true;
            leftover.append(received.substr(i + length));
            return true;
        } else if (!csi) {
            // Another string reply (an unasked OSC): nothing a key would send.
        } else {
            leftover.append(seq);  // a key's sequence: the decoder gets it
        }
        i += length;
    }
    return false;
}

bool IsDeviceAttributes(std::string_view sequence) {
    if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[" ||
        (sequence[2] != '?' && sequence[2] != '=') || sequence.back() != 'c')
        return false;
    for (const char c : sequence.substr(3, sequence.size() - 4))
        if (!((c >= '0' && c <= '9') || c == ';')) return false;
    return true;
}

bool FindDeviceAttributes(std::string_view input, size_t from, size_t& begin, size_t& end) {
    for (size_t at = input.find("\x1b[", from); at != std::string_view::npos;
         at = input.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        if (i < input.size() && (input[i] == '?' || input[i] == '=')) ++i;
        while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';')) ++i;
        if (i < input.size() && IsDeviceAttributes(input.substr(at, i + 1 - at))) {
            begin = at;
            end = i + 1;
            return true;
        }
    }
    return false;
}

ProbeReceipt RunProbe(Connection& link, std::string_view query, int timeoutMs, ProbeHook& hook,
                      size_t mostInput) {
    // Longer than any reply awaited: what of earlier input a new read may complete.
    constexpr size_t LongestReply = 64;
    ProbeReceipt receipt;
    std::string& received = receipt.received;
    link.Write(query);
    const int64_t deadline = MonotonicNs() + int64_t{timeoutMs} * 1000000;
    for (bool done = false; !done;) {
        const int64_t now = MonotonicNs();
        if (now >= deadline) break;
        // Input held back for a while (a caller sending only protocol) is not waited for meanwhile.
        std::array<pollfd, 2> fds{{{-1, POLLIN, 0}, {-1, POLLOUT, 0}}};
        int64_t wake = deadline;
        link.AddInputWait(now, fds[0], wake);
        link.AddOutputWait(now, fds[1], wake);
        if (PollUntil(fds, wake) <= 0) continue;
        link.Flush();
        const size_t from = received.size() > LongestReply ? received.size() - LongestReply : 0;
        if (link.Read(received) == ReadResult::Ended) break;
        hook.Take(received, from);
        size_t begin = 0, end = 0;
        while (FindDeviceAttributes(received, from, begin, end)) {
            received.erase(begin, end - begin);
            ++receipt.deviceAttributes;
        }
        if (received.size() > mostInput)
            received.erase(mostInput - LongestReply, received.size() - mostInput);
        done = hook.Done(receipt.deviceAttributes);
    }
    return receipt;
}

namespace {

// The terminal's own answers are read as a whole, up to its DA1 reply; what follows it is keys.
class TerminalHook final : public ProbeHook {
  public:
    explicit TerminalHook(TerminalAnswers& answers, std::string& leftover)
        : answers_(answers), leftover_(leftover) {}
    void Take(std::string& received, size_t) override {
        if (done_) return;
        TerminalAnswers parsed;
        std::string rest;
        if (!ParseProbeAnswers(received, parsed, rest)) return;
        answers_ = parsed;
        leftover_ += rest;
        received.clear();
        done_ = true;
    }
    bool Done(int) override { return done_; }
    bool done() const { return done_; }

  private:
    TerminalAnswers& answers_;
    std::string& leftover_;
    bool done_ = false;
};

}  // namespace

TerminalAnswers ProbeTerminal(Connection& tty, int timeoutMs, std::string& leftover) {
    TerminalAnswers answers;
    TerminalHook hook(answers, leftover);
    const ProbeReceipt receipt = RunProbe(tty, ProbeQuery(), timeoutMs, hook);
    // No DA1 reply in time: keep what did arrive; an open answer may still come and is swallowed
    // by the key decoder.
    if (!hook.done()) ParseProbeAnswers(receipt.received, answers, leftover);
    return answers;
}

bool PaletteChangesLookWrong(const TerminalAnswers& answers) {
    if (!answers.version.empty()) return answers.version.rfind("XTerm(", 0) == 0;
    return answers.deviceKind == 41 || answers.deviceKind == 64;  // xterm, zutty
}

ColourMode ChooseColourMode(const ColourEnvironment& environment, const TerminalAnswers& answers) {
    if (environment.override && *environment.override) {
        if (const auto mode = ParseColourMode(environment.override)) return *mode;
    }
    if (PaletteChangesLookWrong(answers)) return ColourMode::TrueColour;
    if (answers.palette) return ColourMode::Palette;
    const std::string_view ct = environment.colorTerm ? environment.colorTerm : "";
    if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
    const std::string_view t = environment.term ? environment.term : "";
    if (t.size() >= 7 && t.substr(t.size() - 7) == "-direct") return ColourMode::TrueColour;
    if (t.find("256col") != std::string_view::npos) return ColourMode::Indexed256;
    if (environment.tmux && *environment.tmux) return ColourMode::Indexed256;
    return ColourMode::Sixteen;
}

}  // namespace platform::terminal
