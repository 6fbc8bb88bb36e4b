// SPDX-License-Identifier: GPL-2.0-or-later
// The key decoder: every form of the keys the program uses, as the common terminals send them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/terminal/key_decoder.h"

namespace {

using platform::terminal::DecodedKey;
using platform::terminal::KeyAction;
using platform::terminal::KeyDecoder;
namespace keys = platform::keys;

struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> words;  // the keys expected, in order
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<DecodedKey> Decode(const std::string& bytes, bool expire = true) {
    KeyDecoder decoder;
    std::vector<DecodedKey> out;
    for (const char b : bytes) decoder.Feed(static_cast<uint8_t>(b), out);
    if (expire) decoder.Expire(out);
    return out;
}

std::vector<uint16_t> Words(const std::vector<DecodedKey>& keys) {
    std::vector<uint16_t> words;
    for (const DecodedKey& k : keys) {
        EXPECT_EQ(k.action, KeyAction::Key);
        words.push_back(k.word);
    }
    return words;
}

const Case Cases[] = {
    // Plain keys.
    {"printable", "aZ9~!", {'a', 'Z', '9', '~', '!'}},
    {"space", " ", {keys::Space}},
    {"enter_cr", "\r", {keys::Enter}},
    {"enter_lf", "\n", {keys::Enter}},
    {"backspace_del", "\x7f", {keys::Backspace}},
    {"backspace_bs", "\x08", {keys::Backspace}},
    {"tab", "\t", {keys::Tab}},
    {"ctrl_s_is_f10", "\x13", {keys::F10}},
    {"lone_esc", "\x1b", {keys::Esc}},
    {"esc_then_enter", "\x1b\r", {keys::Esc, keys::Enter}},
    {"esc_esc", "\x1b\x1b", {keys::Esc, keys::Esc}},
    {"other_controls_ignored", "\x01\x02\x04\x05\x11\x1f", {}},
    // Beyond ASCII a letter with an accent types its plain letters, in UTF-8 or a door client's
    // code page 437; other characters type nothing.
    {"utf8_accents_plain", "\xc3\xa9x\xe2\x82\xac", {'e', 'x'}},
    {"utf8_letters",
     "Zo\xc3\xab \xc5\x81\xc3\x9f\xc3\x86",
     {'Z', 'o', 'e', keys::Space, 'L', 's', 's', 'A', 'E'}},
    {"utf8_punctuation_plain",
     "it\xe2\x80\x99s\xe2\x80\x93\xe2\x80\xa6",
     {'i', 't', '\'', 's', '-', '.', '.', '.'}},
    {"utf8_others_ignored", "\xf0\x9f\x98\x80\xd0\xb6\xc2\xbd!", {'!'}},
    {"cp437_letters", "Zo\x89 \x82\x9a", {'Z', 'o', 'e', keys::Space, 'e', 'U'}},
    {"cp437_sharp_s_then_ascii", "\xe1x", {'s', 's', 'x'}},
    {"cp437_sharp_s_last", "\xe1", {'s', 's'}},  // held for the timeout, as a lone ESC
    {"cp437_box_drawing_ignored",
     "\xc4"
     "a\xb3",
     {'a'}},
    // Esc typed just before a key (or Alt with a letter): Esc, then the key.
    {"esc_then_letter", "\x1bq", {keys::Esc, 'q'}},
    // Arrows: normal and application cursor mode, modifiers, rxvt.
    {"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"ss3_arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"modified_arrows",
     "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D",
     {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"ss3_modified_arrow", "\x1bO5A", {keys::Up}},
    {"rxvt_shift_arrows", "\x1b[a\x1b[b\x1b[c\x1b[d", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"rxvt_ctrl_arrows", "\x1bOa\x1bOd", {keys::Up, keys::Left}},
    // Function keys.
    {"f1_ss3", "\x1bOP", {keys::F1}},
    {"f1_csi_letter", "\x1b[P", {keys::F1}},
    {"f1_modified", "\x1b[1;2P", {keys::F1}},
    {"f1_vt220", "\x1b[11~", {keys::F1}},
    {"f1_linux", "\x1b[[A", {keys::F1}},
    {"f5_linux", "\x1b[[E", {keys::Function(5)}},
    {"f10", "\x1b[21~", {keys::F10}},
    {"f10_modified", "\x1b[21;5~", {keys::F10}},
    {"f10_rxvt_ctrl", "\x1b[21^", {keys::F10}},
    {"f2_to_f9",
     "\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~",
     {keys::Function(2), keys::Function(3), keys::Function(4), keys::Function(5), keys::Function(6),
      keys::Function(7), keys::Function(8), keys::Function(9)}},
    // Editing keys.
    {"home_end_letters", "\x1b[H\x1b[F", {keys::Home, keys::End}},
    {"home_end_ss3", "\x1bOH\x1bOF", {keys::Home, keys::End}},
    {"home_end_vt220", "\x1b[1~\x1b[4~", {keys::Home, keys::End}},
    {"home_end_rxvt", "\x1b[7~\x1b[8~", {keys::Home, keys::End}},
    {"home_modified", "\x1b[1;5H\x1b[1;2F", {keys::Home, keys::End}},
    {"insert_delete", "\x1b[2~\x1b[3~", {keys::Insert, keys::Delete}},
    {"delete_modified", "\x1b[3;5~\x1b[3@", {keys::Delete, keys::Delete}},
    {"keypad_enter", "\x1bOM", {keys::Enter}},
    // CTerm (SyncTERM): End and Insert in their own forms, and 1.7's F1 cut short at the end of a read.
    {"cterm_end_insert", "\x1b[K\x1b[@", {keys::End, keys::Insert}},
    {"syncterm_f1_cut_short", "\x1b[1", {keys::F1}},
    // Swallowed whole, never typed.
    {"unknown_tilde", "\x1b[99~x", {'x'}},
    {"unknown_letter", "\x1b[Zx", {'x'}},
    {"unknown_ss3", "\x1bOjx", {'x'}},
    {"numbered_letter_not_a_key", "\x1b[5Ax", {'x'}},
    {"private_csi", "\x1b[?1;2cx", {'x'}},
    {"csi_m_mouse_start", "\x1b[Mx", {'x'}},
    {"intermediate", "\x1b[2 qx", {'x'}},
    {"osc_bel", "\x1b]4;1;rgb:aa/00/00\ax", {'x'}},
    {"osc_st", "\x1b]11;rgb:0/0/0\x1b\\x", {'x'}},
    {"dcs", "\x1bP1$r0m\x1b\\x", {'x'}},
    {"overlong_csi", "\x1b[" + std::string(100, '1') + "~x", {'x'}},
    {"high_byte_in_csi", "\x1b[1\xc3~x", {'x'}},
    {"control_cuts_sequence", "\x1b[1\rx", {keys::Enter, 'x'}},
    {"cut_off_sequence_dropped", "\x1b[1;5", {}},
    {"osc_cut_off", "\x1b]4;1;rgb:aa", {}},
};

class KeyDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, Decodes) {
    const Case& c = GetParam();
    EXPECT_EQ(Words(Decode(c.bytes)), c.words);
}

TEST_P(KeyDecoderTest, DecodesByteByByteWithoutTimeoutInside) {
    // A sequence split over reads must give the same keys as long as no timeout falls inside it.
    const Case& c = GetParam();
    KeyDecoder decoder;
    std::vector<DecodedKey> out;
    for (const char b : c.bytes) {
        std::vector<DecodedKey> step;
        decoder.Feed(static_cast<uint8_t>(b), step);
        out.insert(out.end(), step.begin(), step.end());
    }
    decoder.Expire(out);
    EXPECT_EQ(Words(out), c.words);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeyDecoderTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoderActions, SignalKeysAreActions) {
    const std::vector<DecodedKey> expected = {
        {KeyAction::Interrupt, 0}, {KeyAction::Suspend, 0}, {KeyAction::Quit, 0}};
    EXPECT_EQ(Decode("\x03\x1a\x1c"), expected);
}

// Which of BS and DEL is Backspace depends on the client: SyncTERM sends DEL for Delete.
TEST(KeyDecoderKinds, DelIsDeleteOnlyWhereTheClientSaysSo) {
    for (const bool delIsDelete : {false, true}) {
        KeyDecoder decoder(delIsDelete);
        std::vector<DecodedKey> out;
        for (const char b : std::string("\x08\x7f")) decoder.Feed(static_cast<uint8_t>(b), out);
        EXPECT_EQ(Words(out),
                  (std::vector<uint16_t>{keys::Backspace, delIsDelete ? keys::Delete : keys::Backspace}));
    }
}

TEST(KeyDecoderTimeout, EscWaitsForTheTimeout) {
    KeyDecoder decoder;
    std::vector<DecodedKey> out;
    decoder.Feed(0x1B, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Expire(out);
    EXPECT_EQ(Words(out), std::vector<uint16_t>{keys::Esc});
    EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTimeout, OpenSequenceAfterTimeoutIsDroppedAndDecodingGoesOn) {
    KeyDecoder decoder;
    std::vector<DecodedKey> out;
    for (const char b : std::string("\x1b[2")) decoder.Feed(static_cast<uint8_t>(b), out);
    decoder.Expire(out);
    for (const char b : std::string("~a")) decoder.Feed(static_cast<uint8_t>(b), out);
    EXPECT_EQ(Words(out), (std::vector<uint16_t>{'~', 'a'}));
}

}  // namespace
