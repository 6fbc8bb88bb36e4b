// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "door/telnet_filter.h"

namespace {

constexpr char IAC = '\xff';
constexpr char WILL = '\xfb';
constexpr char WONT = '\xfc';
constexpr char DO = '\xfd';
constexpr char DONT = '\xfe';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';
constexpr char NOP = '\xf1';
constexpr char ECHO = 1, SGA = 3, BINARY = 0, TTYPE = 24, NAWS = 31;

std::string S(std::initializer_list<char> bytes) {
    return std::string(bytes);
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string ReceiveWhole(door::TelnetFilter& filter, const std::string& input) {
    std::string keys;
    filter.Receive(Bytes(input), keys);
    return keys;
}

std::string ReceiveByteByByte(door::TelnetFilter& filter, const std::string& input) {
    std::string keys;
    for (char c : input) filter.Receive(Bytes(std::string(1, c)), keys);
    return keys;
}

// A socket may cut the input anywhere: cases are fed whole and byte by byte.
constexpr bool Ways[] = {false, true};
std::string Receive(door::TelnetFilter& filter, const std::string& input, bool byteByByte) {
    return byteByByte ? ReceiveByteByByte(filter, input) : ReceiveWhole(filter, input);
}
std::string WayName(const char* what, bool byteByByte) {
    return std::string(what) + (byteByByte ? ", byte by byte" : ", whole");
}

TEST(TelnetFilter, OffersWhatTheDoorNeeds) {
    door::TelnetFilter filter;
    filter.Start();
    EXPECT_EQ(filter.TakeOutput(), S({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY,
                                      IAC, DO, NAWS, IAC, DO, TTYPE}));
    EXPECT_EQ(filter.TakeOutput(), "");
}

TEST(TelnetFilter, InputBecomesKeysAndEvents) {
    struct Case {
        const char* what;
        std::string input;
        std::string keys;
        int columns = 0, rows = 0;
        std::string terminalType = {};
    };
    const Case cases[] = {
        {"plain text", "Nyx Ray", "Nyx Ray"},
        {"CR NUL is one Enter", "a\r" + std::string(1, '\0') + "b", "a\rb"},
        {"CR LF is one Enter", "a\r\nb", "a\rb"},
        {"CR alone (binary mode)", "a\rb", "a\rb"},
        {"three Enters", "\r\r\n\r" + std::string(1, '\0'), "\r\r\r"},
        {"LF alone stays", "a\nb", "a\nb"},
        {"IAC IAC is the byte 0xFF", S({'x', IAC, IAC, 'y'}), "x\xffy"},
        {"commands are removed", S({'a', IAC, NOP, 'b'}), "ab"},
        {"negotiation is removed", S({'a', IAC, DO, ECHO, IAC, DO, SGA, 'b'}), "ab"},
        {"window size", S({'a', IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, 'b'}), "ab", 80, 25},
        {"window size with an escaped 255", S({IAC, SB, NAWS, 0, IAC, IAC, 0, 30, IAC, SE}), "", 255, 30},
        {"the latest size counts",
         S({IAC, SB, NAWS, 0, 40, 0, 20, IAC, SE, IAC, SB, NAWS, 0, 100, 0, 37, IAC, SE}), "", 100, 37},
        {"a size of 0 means unknown", S({IAC, SB, NAWS, 0, 0, 0, 25, IAC, SE}), ""},
        {"a short size report", S({IAC, SB, NAWS, 0, 80, IAC, SE, 'k'}), "k"},
        {"terminal type", S({IAC, SB, TTYPE, 0}) + "SyncTERM" + S({IAC, SE, 'k'}), "k", 0, 0, "SyncTERM"},
        {"terminal type cleaned",
         S({IAC, SB, TTYPE, 0}) + "AN\x1bSI\x7f" + std::string(60, 'x') + S({IAC, SE}), "", 0, 0,
         "ANSI" + std::string(36, 'x')},
        {"a CR before a subnegotiation",
         "\r" + S({IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}) + std::string(1, '\0'), "\r", 80, 25},
    };
    for (const Case& c : cases) {
        for (bool byteByByte : Ways) {
            SCOPED_TRACE(WayName(c.what, byteByByte));
            door::TelnetFilter filter;
            EXPECT_EQ(Receive(filter, c.input, byteByByte), c.keys);
            int columns = 0, rows = 0;
            std::string type;
            for (const door::TelnetEvent& event : filter.TakeEvents()) {
                if (event.kind == door::TelnetEvent::Kind::WindowSize) {
                    columns = event.columns;
                    rows = event.rows;
                } else {
                    type = event.terminalType;
                }
            }
            EXPECT_EQ(columns, c.columns);
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(type, c.terminalType);
        }
    }
}

TEST(TelnetFilter, AnswersTheClient) {
    struct Case {
        const char* what;
        std::string input;
        std::string reply;
    };
    const Case cases[] = {
        {"asks for the terminal type once it is offered", S({IAC, WILL, TTYPE}),
         S({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE})},
        {"refuses an option it does not know", S({IAC, DO, '\x2a'}), S({IAC, WONT, '\x2a'})},
        {"refuses to have the client echo", S({IAC, WILL, ECHO}), S({IAC, '\xfe', ECHO})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door::TelnetFilter filter;
        EXPECT_EQ(ReceiveWhole(filter, c.input), "");
        EXPECT_EQ(filter.TakeOutput(), c.reply);
    }
}

TEST(TelnetFilter, DataOutHasEveryIacDoubled) {
    door::TelnetFilter filter;
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    filter.Send(Bytes(all));
    std::string expected = all;
    expected.insert(expected.end() - 1, IAC);
    EXPECT_EQ(filter.TakeOutput(), expected);
}

TEST(TelnetFilter, AFloodOfRequestsIsNotHeldButDataIs) {
    door::TelnetFilter filter;
    std::string flood;
    for (int i = 0; i < 100000; ++i) flood += S({IAC, DO, '\x2a'});
    std::string keys;
    filter.Receive(Bytes(flood), keys);
    EXPECT_EQ(keys, "");
    EXPECT_LE(filter.PendingOutput(), door::TelnetFilter::MostPendingReplies + 3);
    const size_t before = filter.PendingOutput();
    const std::string page(300000, 'x');
    filter.Send(Bytes(page));
    EXPECT_EQ(filter.PendingOutput(), before + page.size());
}

TEST(TelnetFilter, AFloodOfSizeReportsIsOneEvent) {
    door::TelnetFilter filter;
    std::string flood;
    for (int i = 0; i < 50000; ++i)
        flood += S({IAC, SB, NAWS, 0, static_cast<char>(40 + i % 80), 0, 25, IAC, SE});
    std::string keys;
    filter.Receive(Bytes(flood), keys);
    const std::vector<door::TelnetEvent> events = filter.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].columns, 40 + 49999 % 80);
}

TEST(TelnetFilter, APasteOfAMegabyteArrivesWhole) {
    door::TelnetFilter filter;
    std::string paste;
    for (int i = 0; i < (1 << 20); ++i) paste.push_back(static_cast<char>('a' + i % 26));
    std::string keys;
    filter.Receive(Bytes(paste), keys);
    EXPECT_EQ(keys, paste);
}

// However long, a subnegotiation is dropped whole: none of it ever becomes a key, also when it is never
// closed (the keys behind an unclosed one are its own bytes as far as the door can tell).
TEST(TelnetFilter, ASubnegotiationOfAnyLengthIsDroppedWhole) {
    struct Case {
        const char* what;
        std::string input;
        std::string keys;
    };
    const std::string xs(16400, 'X');
    std::string escaped;
    for (int i = 0; i < 20000; ++i) escaped += S({IAC, IAC});
    const Case cases[] = {
        {"closed, short", S({IAC, SB, NAWS, 0, 80}) + "typed" + S({IAC, SE}) + "Nyx", "Nyx"},
        {"terminal type of 16,400 bytes", S({IAC, SB, TTYPE, 0}) + xs + S({IAC, SE}) + "Nyx", "Nyx"},
        {"a megabyte", S({IAC, SB, '\x2a'}) + std::string(1 << 20, 'a') + S({IAC, SE}) + "Nyx", "Nyx"},
        {"escaped 255s", S({IAC, SB, '\x2a'}) + escaped + S({IAC, SE}) + "Nyx", "Nyx"},
        {"an option byte of 255", S({IAC, SB, IAC}) + xs + S({IAC, SE}) + "Nyx", "Nyx"},
        {"ended by another command", S({IAC, SB, '\x2a'}) + xs + S({IAC, NOP}) + "Nyx", "Nyx"},
        {"never closed", S({IAC, SB, NAWS, 0}) + std::string(20000, 'a') + "XYZ", ""},
    };
    for (const Case& c : cases) {
        for (bool byteByByte : Ways) {
            SCOPED_TRACE(WayName(c.what, byteByByte));
            door::TelnetFilter filter;
            EXPECT_EQ(Receive(filter, c.input, byteByByte), c.keys);
        }
    }
    // The terminal type is still reported, cut to its longest.
    door::TelnetFilter filter;
    ReceiveWhole(filter, S({IAC, SB, TTYPE, 0}) + xs + S({IAC, SE}));
    const std::vector<door::TelnetEvent> events = filter.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].terminalType, std::string(door::TelnetFilter::LongestTerminalType, 'X'));
}

// Options the door never agreed to are turned down, and their subnegotiations never reach libtelnet:
// COMPRESS2 (86) and MCCP1 (85) started there would inflate everything behind them.
TEST(TelnetFilter, OnlyAgreedOptionsAreSubnegotiated) {
    // zlib's stream of "Nyx": if it were inflated, the keys would read "Nyx".
    const std::string deflated("\x78\x9c\xf3\xab\xac\x00\x00\x02\x57\x01\x40", 11);
    struct Case {
        const char* what;
        std::string input;
        std::string keys;
        std::string reply;
        uint64_t refusals;
    };
    const Case cases[] = {
        {"COMPRESS2 offered and started", S({IAC, WILL, 86, IAC, SB, 86, IAC, SE}) + deflated, deflated,
         S({IAC, DONT, 86}), 2},
        {"COMPRESS2 started unasked", S({IAC, SB, 86, IAC, SE}) + deflated, deflated, "", 1},
        {"an unknown option with data", S({IAC, SB, 42, 'a', 'b', IAC, SE}) + "Nyx", "Nyx", "", 1},
        {"ended by another command", S({IAC, SB, 86, IAC, DO, 42}) + "Nyx", "Nyx", S({IAC, WONT, 42}), 2},
        {"each of a flood counted", S({IAC, SB, 86, IAC, SE, IAC, SB, 86, IAC, SE, IAC, SB, 70, IAC, SE}), "",
         "", 3},
        {"a size report between them", S({IAC, SB, 86, IAC, SE, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}) + "k",
         "k", "", 1},
        {"agreed ones are no refusal", S({IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, IAC, WILL, NAWS}), "",
         S({IAC, DO, NAWS}), 0},
    };
    for (const Case& c : cases) {
        for (bool byteByByte : Ways) {
            SCOPED_TRACE(WayName(c.what, byteByByte));
            door::TelnetFilter filter;
            EXPECT_EQ(Receive(filter, c.input, byteByByte), c.keys);
            EXPECT_EQ(filter.TakeOutput(), c.reply);
            EXPECT_EQ(filter.Refusals(), c.refusals);
        }
    }
}

}  // namespace
