// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/probe.h"

#include <poll.h>
#include <time.h>

#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Length of the escape sequence at the start of s (CSI or a string ended by BEL or ST); 0 when it is
// not complete yet or not an escape sequence.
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
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
        }
        return 0;
    }
    return 0;
}

}  // namespace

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
        if (seq.substr(0, 5) == "\x1b]4;1") {
            answers.palette = true;
        } else if (seq.substr(0, 8) == "\x1b[?2026;" && seq.size() >= 11 &&
                   seq.substr(seq.size() - 2) == "$y") {
            const char state = seq[8];
            answers.synchronized = state == '1' || state == '2';
        } else if (seq.substr(0, 3) == "\x1b[?" && seq.back() == 'c') {
            answers.answered = true;
            leftover.append(received.substr(i + length));
            return true;
        } else {
            leftover.append(seq);  // a key's sequence: the decoder gets it
        }
        i += length;
    }
    return false;
}

TerminalAnswers ProbeTerminal(const Connection& tty, int timeoutMs, std::string& leftover) {
    TerminalAnswers answers;
    tty.Write(ProbeQuery);
    std::string received;
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) break;
        pollfd p{tty.fd(), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        if (tty.Read(received) == ReadResult::Ended) break;
        TerminalAnswers parsed;
        std::string rest;
        if (ParseProbeAnswers(received, parsed, rest)) {
            leftover += rest;
            return parsed;
        }
    }
    // No DA1 reply in time: keep what did arrive; an open answer may still come and is swallowed
    // by the key decoder.
    ParseProbeAnswers(received, answers, leftover);
    return answers;
}

ColourMode ChooseColourMode(const char* override, const char* colorTerm, const char* term,
                            const TerminalAnswers& answers) {
    if (override && *override) {
        if (const auto mode = ParseColourMode(override)) return *mode;
    }
    if (answers.palette) return ColourMode::Palette;
    const std::string_view ct = colorTerm ? colorTerm : "";
    if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
    const std::string_view t = term ? term : "";
    if (t.size() >= 7 && t.substr(t.size() - 7) == "-direct") return ColourMode::TrueColour;
    return ColourMode::Sixteen;
}

}  // namespace platform::terminal
