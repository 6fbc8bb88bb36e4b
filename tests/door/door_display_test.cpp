// SPDX-License-Identifier: GPL-2.0-or-later
// The door's display over a socket: a slow link gets the latest screen, never a queue of stale frames;
// the session's end is logged by what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "appgen/shell/door_start.h"
#include "platform/door_display/door_display.h"
#include "platform/door_display/door_link.h"
#include "platform/door_display/door_terminal_session.h"
#include "platform/exit.h"
#include "platform/keys.h"
#include "platform/terminal/terminal_display.h"
#include "tests/support/machine_fixture.h"
#include "tests/terminal/vterm_screen.h"

namespace {

using platform::MonotonicNs;
using platform::door_display::DoorLink;
using platform::door_display::DoorTerminalSession;
using platform::terminal::SessionEnd;

void FillPage(platform::Pc& pc, char ch) {
    for (int i = 0; i < platform::Columns * platform::Rows; ++i) {
        pc.colourText[i * 2] = static_cast<uint8_t>(ch);
        pc.colourText[i * 2 + 1] = static_cast<uint8_t>(1 + i % 15);
    }
}

std::string ReadAvailable(int fd) {
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// The door's display on one end of a socket pair (the caller's end is `caller`), started on a fresh PC.
struct SocketDoor {
    explicit SocketDoor(bool telnet, int bufferBytes = 0) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
        doorEnd = pair[0];
        caller = pair[1];
        if (bufferBytes > 0) {
            setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
            setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
        }
        settings.writer.colours = platform::terminal::ColourMode::Sixteen;
        auto link = std::make_unique<DoorLink>(pair[0], pair[0], telnet);
        auto session = std::make_unique<DoorTerminalSession>(*link, platform::DoorSetup{},
                                                             door::CtermAbilities{}, false, 0, MonotonicNs());
        display = std::make_unique<platform::terminal::TerminalDisplay>(std::move(link), settings, "",
                                                                        std::move(session));
        platform::ResetPc(pc);
        display->Start(pc);
    }
    ~SocketDoor() {
        display.reset();
        close(doorEnd);
        close(caller);
    }

    int doorEnd = -1, caller = -1;
    platform::terminal::TerminalSettings settings;
    std::unique_ptr<platform::terminal::TerminalDisplay> display;
    platform::Pc pc;
};

TEST(DoorDisplayTest, SlowLinkGetsOnlyTheLatestScreen) {
    SocketDoor door(false, 4096);
    auto& display = *door.display;
    auto& pc = door.pc;

    // Every frame changes every cell while the client reads nothing: none of this may block.
    constexpr int Frames = 200;
    for (int frame = 0; frame < Frames; ++frame) {
        FillPage(pc, static_cast<char>('A' + frame % 26));
        display.Present(pc, {platform::PresentReason::Frame});
    }
    const char last = static_cast<char>('A' + (Frames - 1) % 26);

    vasktest::VtermScreen term(80, 25);
    std::string received;
    const int64_t deadline = MonotonicNs() + 20'000'000'000;
    while (MonotonicNs() < deadline && !(term.Cell(0, 0).ch == static_cast<char32_t>(last) &&
                                         term.Cell(79, 24).ch == static_cast<char32_t>(last))) {
        const std::string bytes = ReadAvailable(door.caller);
        received += bytes;
        term.Feed(bytes);
        display.Wait(pc, MonotonicNs() + 10'000'000);
    }
    EXPECT_EQ(term.Cell(0, 0).ch, static_cast<char32_t>(last));
    EXPECT_EQ(term.Cell(79, 24).ch, static_cast<char32_t>(last));
    // One whole page is a few kilobytes; the queued frames would be hundreds.
    std::string one;
    platform::terminal::TerminalWriter writer(door.settings.writer);
    writer.RenderFrame(pc, true, one);
    EXPECT_LT(received.size(), 12 * one.size()) << "one page: " << one.size() << " bytes";
}

// Random bytes (a megabyte), a flood of negotiation and a subnegotiation that never ends: the door
// reads them in parts, never stops presenting, and the screen after them still reaches the client.
TEST(DoorDisplayTest, GarbageNeverStopsTheScreen) {
    SocketDoor door(true);
    auto& display = *door.display;
    auto& pc = door.pc;

    std::string garbage(1 << 20, '\0');
    std::mt19937 random(12);
    for (char& byte : garbage) {
        byte = static_cast<char>(random());
        // Ctrl-C and Ctrl-\ end a session as on a terminal; they are the caller's keys, not garbage.
        if (byte == 0x03 || byte == 0x1C) byte = 'x';
    }
    // IAC DO TTYPE, each turned down: well below the refusals that make a caller hostile (the random
    // bytes bring a few dozen more), which a flood past them is (DoorLink's own test).
    for (int i = 0; i < 500; ++i) garbage += "\xff\xfd\x18";
    garbage += "\xff\xfa\x1f\x00\x50";  // IAC SB NAWS, never ended
    std::atomic<bool> sent{false};
    std::thread caller([&] {
        for (size_t at = 0; at < garbage.size();) {
            const ssize_t n = send(door.caller, garbage.data() + at, garbage.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        sent = true;
    });
    std::string received;
    std::vector<uint16_t> keys;
    const int64_t deadline = MonotonicNs() + 60'000'000'000;
    int frame = 0;
    for (; !sent && MonotonicNs() < deadline; ++frame) {
        FillPage(pc, static_cast<char>('A' + frame % 20));
        display.Present(pc, {platform::PresentReason::Frame});
        display.Wait(pc, MonotonicNs() + 1'000'000);
        display.TakeKeys(keys);
        received += ReadAvailable(door.caller);
    }
    caller.join();
    EXPECT_TRUE(sent);
    EXPECT_GT(keys.size(), 100'000u);
    for (int i = 0; i < platform::Columns * platform::Rows; ++i) {
        pc.colourText[i * 2] = 'Z';
        pc.colourText[i * 2 + 1] = 0x07;
    }
    while (received.find("ZZZZZZZZZZ") == std::string::npos && MonotonicNs() < deadline) {
        display.Present(pc, {platform::PresentReason::Frame});
        display.Wait(pc, MonotonicNs() + 1'000'000);
        received += ReadAvailable(door.caller);
    }
    EXPECT_NE(received.find("ZZZZZZZZZZ"), std::string::npos);
}

// A caller who floods negotiation and reads nothing: each refusal waits once, however often it is asked
// for; one who takes no output at all is gone after the stall limit, or at once past the most the
// link holds.
TEST(DoorDisplayTest, WhatWaitsForACallerWhoReadsNothingIsBounded) {
    struct Case {
        const char* what;
        int stallLimitMs;
        size_t written;   // bytes of output the door writes first
        int floods;       // rounds of negotiation requests for all options the caller sends
        bool endsAtOnce;  // the link is taken as gone before any time passes
        SessionEnd why;   // when it ends
    };
    // A round turns down about 250 requests: past 1,000 refusals the caller is hostile.
    const Case cases[] = {
        {"refusals wait once each", 60'000, 0, 3, false, SessionEnd::Finished},
        {"a caller who never reads is gone after the stall limit", 200, 20'000, 3, false,
         SessionEnd::Stalled},
        {"more output than the link holds", 60'000, DoorLink::MostUnsentBytes + 1, 0, true,
         SessionEnd::Stalled},
        {"turned down too often", 60'000, 0, 20, false, SessionEnd::Hostile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const int small = 4096;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        std::string flood;
        for (int round = 0; round < c.floods; ++round)
            for (int option = 0; option < 256; ++option)
                flood += std::string("\xff") + (option % 2 ? "\xfd" : "\xfb") + static_cast<char>(option);
        {
            DoorLink link(pair[0], pair[0], true, c.stallLimitMs);
            if (c.written > 0) link.Write(std::string(c.written, 'x'));
            std::string keys;
            size_t most = 0;
            bool ended = false;
            const int64_t deadline = MonotonicNs() + 20'000'000'000;
            for (size_t at = 0; !ended && MonotonicNs() < deadline;) {
                if (at < flood.size()) {
                    const ssize_t n =
                        send(pair[1], flood.data() + at, std::min<size_t>(flood.size() - at, 3000),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0) at += static_cast<size_t>(n);
                }
                ended = link.Read(keys) == platform::terminal::ReadResult::Ended;
                most = std::max(most, link.unsentBytes());
                // All sent, and read past the pauses of a caller who sends only protocol.
                if (c.endsAtOnce || (c.why == SessionEnd::Finished && at == flood.size() &&
                                     MonotonicNs() > link.InputPausedUntil() + DoorLink::ProtocolPauseNs))
                    break;
            }
            EXPECT_EQ(keys, "");
            if (c.why == SessionEnd::Finished) {
                EXPECT_FALSE(ended);
                EXPECT_LE(most, 4u * 256 * 3 + c.written) << "refusals waiting";
            } else {
                EXPECT_TRUE(ended);
                EXPECT_EQ(link.EndReason(), c.why);
            }
        }
        close(pair[0]);
        close(pair[1]);
    }
}

// Keys flooding in while the door waits for the client's answers at the start: a bounded part of them
// is kept, and the answer behind them is still found.
TEST(DoorDisplayTest, AKeyFloodDuringTheProbeIsCut) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string flood = std::string(100'000, 'a') + "\x1b[?1;2c";
    ASSERT_EQ(send(pair[1], flood.data(), flood.size(), MSG_DONTWAIT), static_cast<ssize_t>(flood.size()));
    platform::DoorSetup setup;
    setup.inputFd = setup.outputFd = pair[0];
    std::string error;
    auto display = platform::MakeDoorDisplay(setup, error);
    ASSERT_TRUE(display);
    platform::Pc pc;
    platform::ResetPc(pc);
    display->Start(pc);
    std::vector<uint16_t> keys;
    display->TakeKeys(keys);
    EXPECT_GT(keys.size(), 8000u);
    EXPECT_LE(keys.size(), 16u * 1024);
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](uint16_t k) { return (k & 0xFF) != 'a'; }), 0)
        << "the answer is no key";
    display.reset();
    close(pair[0]);
    close(pair[1]);
}

// The door's display as MakeDoorDisplay makes it for a client whose start-up answer is `answer`; the
// caller's end of the socket is `caller`.
struct ProbedDoor {
    explicit ProbedDoor(const std::string& answer) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
        doorEnd = pair[0];
        caller = pair[1];
        if (send(caller, answer.data(), answer.size(), 0) != static_cast<ssize_t>(answer.size()))
            std::abort();
        platform::DoorSetup setup;
        setup.inputFd = setup.outputFd = doorEnd;
        std::string error;
        display = platform::MakeDoorDisplay(setup, error);
        if (!display) std::abort();
        platform::ResetPc(pc);
        display->Start(pc);
    }
    ~ProbedDoor() {
        display.reset();
        close(doorEnd);
        close(caller);
    }
    // The keys typed from now on until `count` have come (or ten seconds passed).
    std::vector<uint16_t> Keys(size_t count) {
        std::vector<uint16_t> keys;
        for (int64_t deadline = MonotonicNs() + 10'000'000'000;
             keys.size() < count && MonotonicNs() < deadline;) {
            display->Wait(pc, MonotonicNs() + 10'000'000);
            display->TakeKeys(keys);
        }
        return keys;
    }
    void Type(const std::string& bytes) {
        if (send(caller, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
    }

    int doorEnd = -1, caller = -1;
    std::unique_ptr<platform::Display> display;
    platform::Pc pc;
};

// What the terminals answer at the start: where the code page test left the cursor (column 3: two
// characters, a code page terminal), then DA1.
constexpr char VtAnswer[] = "\x1b[1;3R\x1b[?1;2c";
constexpr char CtermAnswer[] = "\x1b[1;3R\x1b[<0;3c\x1b[=67;84;101;114;109;1;316c";

// The caller's code page comes from the caller's terminal: where one two-byte character left its
// cursor. A CTerm client keeps code page 437 (the door loads glyphs into its font); a terminal that does
// not say gets code page 437 and a line, before the first page, saying how to switch.
TEST(DoorDisplayTest, EachCallerGetsTheCodePageItsTerminalDecodes) {
    const std::string note = "Pictures in code page 437: if they look wrong, set your terminal to CP437.";
    struct Case {
        const char* what;
        std::string answer;
        std::string block;  // what a full block (219) is sent as
        bool noted;
    };
    const Case cases[] = {
        {"a UTF-8 terminal", "\x1b[1;2R\x1b[?1;2c", "\xe2\x96\x88", false},
        {"a code page terminal", VtAnswer, "\xdb", false},
        {"SyncTERM in any case", "\x1b[1;2R\x1b[<0;3c\x1b[=67;84;101;114;109;1;316c", "\xdb", false},
        {"a terminal that answers no position", "\x1b[?1;2c", "\xdb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbedDoor door(c.answer);
        std::string received = ReadAvailable(door.caller);
        // Blocks between letters in one colour: no colour change or repeat between them.
        for (int i = 0; i < platform::Columns * platform::Rows; ++i) {
            door.pc.colourText[i * 2] = i % 2 ? 'x' : 0xDB;
            door.pc.colourText[i * 2 + 1] = 0x07;
        }
        door.display->Present(door.pc, {platform::PresentReason::Frame});
        const std::string shown = c.block + "x" + c.block;
        for (int64_t deadline = MonotonicNs() + 10'000'000'000;
             received.find(shown) == std::string::npos && MonotonicNs() < deadline;) {
            door.display->Wait(door.pc, MonotonicNs() + 10'000'000);
            received += ReadAvailable(door.caller);
        }
        EXPECT_NE(received.find(shown), std::string::npos);
        EXPECT_EQ(received.find(note) != std::string::npos, c.noted);
        EXPECT_NE(received.find("\r\xc3\xa9\x1b[6n"), std::string::npos) << "the test character and question";
    }
}

// SyncTERM sends Backspace as BS and Delete as DEL, End as CSI K, Insert as CSI @, and in 1.7 F1 cut
// short as CSI 1; PuTTY and xterm send DEL for Backspace.
TEST(DoorDisplayTest, EditingKeysAsEachClientKindSendsThem) {
    namespace keys = platform::keys;
    struct Case {
        const char* what;
        const char* answer;
        std::string typed;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"SyncTERM's Backspace and Delete", CtermAnswer, "\x08\x7f", {keys::Backspace, keys::Delete}},
        {"SyncTERM's End and Insert", CtermAnswer, "\x1b[K\x1b[@", {keys::End, keys::Insert}},
        {"SyncTERM 1.7's F1", CtermAnswer, "\x1b[1", {keys::F1}},
        {"PuTTY's Backspace, Delete, End, Insert",
         VtAnswer,
         "\x7f\x1b[3~\x1b[4~\x1b[2~",
         {keys::Backspace, keys::Delete, keys::End, keys::Insert}},
        {"a terminal's Backspace as BS", VtAnswer, "\x08", {keys::Backspace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbedDoor door(c.answer);
        door.Type(c.typed);
        EXPECT_EQ(door.Keys(c.expected.size()), c.expected);
    }
}

// Esc and the next key, however soon it follows, are both typed: the caller's "Esc, n" is never lost.
TEST(DoorDisplayTest, EscThenAKeyAtAnyPace) {
    namespace keys = platform::keys;
    for (const int pauseMs : {0, 20, 50, 90, 100, 110, 150, 200}) {
        SCOPED_TRACE(pauseMs);
        ProbedDoor door(VtAnswer);
        door.Type("\x1b");
        // The pause between the two keys is what is tested.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        door.Type("n");
        EXPECT_EQ(door.Keys(2), (std::vector<uint16_t>{keys::Esc, keys::Char('n')}));
    }
}

// A failure at the end (a full disk under the out folder) is shown to the caller, after the page.
TEST(DoorDisplayTest, AFailureReportReachesTheCaller) {
    SocketDoor door(false);
    const char report[] = "appgen: flush of the application file failed: No space left on device";
    door.display->Finish(door.pc, {.status = 28, .report = report});
    const std::string received = ReadAvailable(door.caller);
    const size_t givenBack = received.find("\x1b[?33l");
    ASSERT_NE(givenBack, std::string::npos) << received;
    EXPECT_NE(received.find(report, givenBack), std::string::npos) << received;
}

// How the display ended is what main logs: the end a wait brings says it, and Finish then gives the
// client back once.
TEST(DoorDisplayTest, TheEndSaysHowTheSessionEnded) {
    struct Case {
        const char* what;
        const char* typed;  // then the caller's end closes when hangUp
        bool hangUp;
        SessionEnd how;
    };
    const Case cases[] = {
        {"the caller hangs up", "", true, SessionEnd::ConnectionLost},
        {"Ctrl-C", "\x03", false, SessionEnd::Interrupted},
        {"the program's own end", "", false, SessionEnd::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketDoor door(false);
        if (*c.typed) {
            ASSERT_EQ(send(door.caller, c.typed, 1, 0), 1);
        }
        if (c.hangUp) shutdown(door.caller, SHUT_RDWR);
        platform::Ending ending;
        if (*c.typed || c.hangUp) {
            testing::internal::CaptureStderr();
            try {
                for (int64_t deadline = MonotonicNs() + 10'000'000'000; MonotonicNs() < deadline;)
                    door.display->Wait(door.pc, MonotonicNs() + 10'000'000);
                ADD_FAILURE() << "the wait should have ended the session";
            } catch (const platform::ProgramEnding& ended) {
                ending = ended.ending;
            }
            testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(ending.how, c.how);
        door.display->Finish(door.pc, ending);
    }
}

// The board may share the descriptors (inetd gives one socket as both streams): the door never makes
// them non-blocking, so that even a door killed outright hands them back as they were lent.
TEST(DoorDisplayTest, DescriptorsStayBlockingEvenWhenTheDoorIsKilled) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    const int shared = dup(pair[0]);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int board = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(board, 0);
    const struct {
        const char* what;
        int in, out;
    } cases[] = {{"one socket", pair[0], pair[0]},
                 {"one socket as two descriptors", pair[0], shared},
                 {"a pipe each way", toDoor[0], fromDoor[1]},
                 {"a pseudo-terminal", board, board}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t door = fork();
        if (door == 0) {
            DoorLink link(c.in, c.out, true);
            link.StartTelnet();
            std::string keys;
            link.Read(keys);  // nothing waits: returns at once
            if (write(ready[1], "r", 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_FALSE(fcntl(c.in, F_GETFL) & O_NONBLOCK) << "during the session";
        EXPECT_FALSE(fcntl(c.out, F_GETFL) & O_NONBLOCK) << "during the session";
        kill(door, SIGKILL);
        waitpid(door, nullptr, 0);
        EXPECT_FALSE(fcntl(c.in, F_GETFL) & O_NONBLOCK);
        EXPECT_FALSE(fcntl(c.out, F_GETFL) & O_NONBLOCK);
        {
            DoorLink link(c.in, c.out, true);
            link.Release();
        }
        EXPECT_FALSE(fcntl(c.in, F_GETFL) & O_NONBLOCK) << "after an orderly end";
        EXPECT_FALSE(fcntl(c.out, F_GETFL) & O_NONBLOCK) << "after an orderly end";
    }
    for (const int fd :
         {pair[0], pair[1], shared, toDoor[0], toDoor[1], fromDoor[0], fromDoor[1], board, terminal})
        close(fd);
}

// A link nobody calls on, for the session's own decisions.
struct QuietLink {
    QuietLink() {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
        link = std::make_unique<DoorLink>(pair[0], pair[0], false);
    }
    ~QuietLink() {
        link.reset();
        close(pair[0]);
        close(pair[1]);
    }
    int pair[2];
    std::unique_ptr<DoorLink> link;
};

// The log line is decided from the program's outcome and the display's end together.
TEST(DoorSessionTest, LogSaysHowTheSessionEnded) {
    struct Case {
        const char* what;
        SessionEnd how;
        int status;
        const char* written;
        const char* fileError;
        std::string outcome;
    };
    const Case cases[] = {
        {"file written", SessionEnd::Finished, 0, "NYX.APP", "", "file written NYX.APP"},
        {"written, then the time ran out", SessionEnd::TimeUp, 1, "NYX.A01", "", "file written NYX.A01"},
        {"left without saving", SessionEnd::Finished, 0, "", "", "abandoned"},
        {"interrupted (Ctrl-C)", SessionEnd::Interrupted, 130, "", "", "abandoned"},
        {"hung up", SessionEnd::ConnectionLost, 1, "", "", "hang-up"},
        {"half closed", SessionEnd::HalfClosed, 1, "", "", "half-close"},
        {"reads nothing", SessionEnd::Stalled, 1, "", "", "stalled caller"},
        {"only protocol", SessionEnd::Hostile, 1, "", "", "hostile"},
        {"the board hung up", SessionEnd::Signalled, 129, "", "", "signal 1"},
        {"a signal seen outside a wait", SessionEnd::Finished, 143, "", "", "signal 15"},
        {"time up", SessionEnd::TimeUp, 1, "", "", "time limit"},
        {"idle", SessionEnd::IdleUp, 1, "", "", "idle limit"},
        {"disk full", SessionEnd::Finished, 28, "NYX.APP", "flush failed",
         "file error NYX.APP (flush failed)"},
        {"cannot create", SessionEnd::Finished, 17, "",
         "cannot create the application file NYX.APP: all 99 numbered names are taken",
         "file error (cannot create the application file NYX.APP: all 99 numbered names are taken)"},
    };
    const std::string dir = vasktest::MakeTempDir("door_session_log");
    appgen::DoorStart start;
    start.dropFile.node = 7;
    start.dropFile.alias = "Nyx";
    start.peer = "192.0.2.7";
    start.options.logFile = dir + "/door.log";
    const std::string pid = std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(start.options.logFile.c_str());
        appgen::ProgramOutcome outcome;
        outcome.status = c.status;
        outcome.how = c.how;
        outcome.fileName = c.written;
        outcome.fileError = c.fileError;
        outcome.handle = "Typed";
        appgen::WriteDoorLog(start, appgen::DoorLogRecord(start, outcome, 1000, 1000));
        const std::string log = vasktest::ReadFile(start.options.logFile);
        EXPECT_NE(log.find(" 0m0s node 7 peer 192.0.2.7 pid " + pid + " alias \"Typed\" " + c.outcome + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    // Until a handle is typed the board's alias stands for it, in plain ASCII; without either, '-'.
    appgen::ProgramOutcome untyped;
    untyped.how = SessionEnd::ConnectionLost;
    start.dropFile.alias = "Zo\x89";
    start.options.logFile = dir + "/alias.log";
    appgen::WriteDoorLog(start, appgen::DoorLogRecord(start, untyped, 1000, 1000));
    EXPECT_NE(vasktest::ReadFile(start.options.logFile).find(" alias \"Zoe\" hang-up"), std::string::npos);
    appgen::DoorStart own;
    own.options.logFile = dir + "/typed.log";
    appgen::WriteDoorLog(own, appgen::DoorLogRecord(own, untyped, 1000, 1000));
    EXPECT_NE(vasktest::ReadFile(own.options.logFile).find(" node 0 peer - pid " + pid + " alias - hang-up"),
              std::string::npos)
        << vasktest::ReadFile(own.options.logFile);
    // A drop file whose minutes are no number: no limit from the board, and the sysop is told.
    own.options.logFile = dir + "/unread.log";
    own.dropFile.minutesUnread = true;
    appgen::WriteDoorLog(own, appgen::DoorLogRecord(own, {}, 1000, 1000));
    EXPECT_NE(vasktest::ReadFile(own.options.logFile)
                  .find("abandoned (no time limit: the drop file's minutes are no number)\n"),
              std::string::npos)
        << vasktest::ReadFile(own.options.logFile);
}

TEST(DoorSessionTest, WarningsShowUntilTheirEndAndAKeyClearsTheIdleOne) {
    platform::DoorSetup setup;
    setup.minutesLeft = 2;
    setup.idleSeconds = 60;
    const int64_t start = 1'000'000'000'000;
    constexpr int64_t Second = 1'000'000'000;
    QuietLink quiet;
    DoorTerminalSession session(*quiet.link, setup, {}, false, 0, start);
    EXPECT_EQ(session.Check(start).banner, "");
    EXPECT_EQ(session.NextCheckNs(start), start + 30 * Second);
    EXPECT_EQ(session.Check(start + 30 * Second).banner, platform::door_display::IdleWarningText);
    EXPECT_EQ(session.Check(start + 31 * Second).banner, platform::door_display::IdleWarningText);
    session.KeyTyped(start + 40 * Second);
    EXPECT_EQ(session.Check(start + 41 * Second).banner, "");
    const auto warned = session.Check(start + 60 * Second);
    EXPECT_EQ(warned.banner, platform::door_display::TimeWarningText);
    EXPECT_FALSE(warned.end);
    const auto ended = session.Check(start + 120 * Second);
    EXPECT_TRUE(ended.end);
    EXPECT_EQ(ended.how, SessionEnd::TimeUp);
    EXPECT_EQ(ended.message, platform::door_display::TimeUpText);
}

}  // namespace
