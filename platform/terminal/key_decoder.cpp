// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/key_decoder.h"

#include <array>

#include "platform/cp437.h"
#include "platform/key_script.h"
#include "platform/key_text.h"

namespace platform::terminal {

namespace {

struct ControlKey {
    uint8_t byte;
    DecodedKey key;
};

// Ctrl-S stands in for F10, which many terminals keep for their own menu.
constexpr std::array<ControlKey, 10> ControlKeys = {{
    {0x03, {KeyAction::Interrupt, 0}},
    {0x1A, {KeyAction::Suspend, 0}},
    {0x1C, {KeyAction::Quit, 0}},
    {0x13, {KeyAction::Key, keys::F10}},
    {0x0D, {KeyAction::Key, keys::Enter}},
    {0x0A, {KeyAction::Key, keys::Enter}},
    {0x08, {KeyAction::Key, keys::Backspace}},
    {0x7F, {KeyAction::Key, keys::Backspace}},
    {0x09, {KeyAction::Key, keys::Tab}},
    {0x20, {KeyAction::Key, keys::Space}},
}};

struct NumberedKey {
    int number;
    uint16_t word;
};

// CSI n ~ (also the rxvt forms ending in ^ and @, which carry Ctrl and Ctrl-Shift).
constexpr std::array<NumberedKey, 16> TildeKeys = {{
    {1, keys::Home},
    {2, keys::Insert},
    {3, keys::Delete},
    {4, keys::End},
    {7, keys::Home},
    {8, keys::End},
    {11, keys::Function(1)},
    {12, keys::Function(2)},
    {13, keys::Function(3)},
    {14, keys::Function(4)},
    {15, keys::Function(5)},
    {17, keys::Function(6)},
    {18, keys::Function(7)},
    {19, keys::Function(8)},
    {20, keys::Function(9)},
    {21, keys::Function(10)},
}};

struct LetterKey {
    uint8_t finalByte;
    uint16_t word;
};

// CSI [1[;modifier]] X and SS3 [modifier] X. Lower-case a-d are rxvt's modified arrows; M is the
// keypad's Enter in SS3 only (CSI M begins a mouse report). K is CTerm's End (SyncTERM).
constexpr std::array<LetterKey, 16> LetterKeys = {{
    {'A', keys::Up},
    {'B', keys::Down},
    {'C', keys::Right},
    {'D', keys::Left},
    {'H', keys::Home},
    {'F', keys::End},
    {'K', keys::End},
    {'P', keys::Function(1)},
    {'Q', keys::Function(2)},
    {'R', keys::Function(3)},
    {'S', keys::Function(4)},
    {'a', keys::Up},
    {'b', keys::Down},
    {'c', keys::Right},
    {'d', keys::Left},
    {'M', keys::Enter},
}};

bool IsFinal(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// A letter with an accent types its plain letters; other characters beyond ASCII type nothing.
void TypeLatinBase(char32_t c, std::vector<DecodedKey>& out) {
    for (const char letter : LatinBase(c))
        out.push_back({KeyAction::Key, keys::Char(static_cast<uint8_t>(letter))});
}

}  // namespace

// Bytes of a UTF-8 character that never completed came from a client sending code page 437 (a door's).
void KeyDecoder::TypeHeldAsCp437(std::vector<DecodedKey>& out) {
    for (int i = 0; i < heldLength_; ++i) TypeLatinBase(Cp437ToUnicode[held_[i]], out);
    heldLength_ = 0;
}

void KeyDecoder::Reset() {
    state_ = State::Ground;
    heldLength_ = 0;
    ss3_ = privateMarker_ = intermediate_ = false;
    firstParam_ = -1;
    paramIndex_ = 0;
    length_ = 0;
}

void KeyDecoder::Feed(uint8_t byte, std::vector<DecodedKey>& out) {
    ++length_;
    switch (state_) {
        case State::Ground:
            break;
        case State::Escape:
            if (byte == '[' || byte == 'O') {
                state_ = byte == '[' ? State::Csi : State::Ss3;
                ss3_ = byte == 'O';
                return;
            }
            if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
                state_ = State::String;
                return;
            }
            // Esc typed right before another key (or Alt with a character, which is no PC key): Esc,
            // then the key.
            out.push_back({KeyAction::Key, keys::Esc});
            Reset();
            break;
        case State::Csi:
        case State::Ss3:
            if (byte == '[' && state_ == State::Csi && length_ == 3) {
                state_ = State::LinuxFunction;
                return;
            }
            if (byte < 0x20 || byte == 0x7F) {
                Reset();  // a control byte cuts the sequence off; it acts on its own
                break;
            }
            if (length_ > MaxSequenceLength) {
                state_ = State::Skip;
                return;
            }
            if (byte >= '0' && byte <= '9') {
                if (paramIndex_ == 0) firstParam_ = (firstParam_ < 0 ? 0 : firstParam_) * 10 + (byte - '0');
                if (firstParam_ > 9999) firstParam_ = 9999;
                return;
            }
            if (byte == ';' || byte == ':') {
                ++paramIndex_;
                return;
            }
            if (byte >= 0x3C && byte <= 0x3F) {
                privateMarker_ = true;
                return;
            }
            if (byte >= 0x20 && byte <= 0x2F) {
                intermediate_ = true;
                return;
            }
            if (IsFinal(byte)) {
                Finish(byte, out);
                Reset();
                return;
            }
            state_ = State::Skip;  // bytes of 0x80 and above inside a sequence
            return;
        case State::LinuxFunction:
            if (byte >= 'A' && byte <= 'E') out.push_back({KeyAction::Key, keys::Function(byte - 'A' + 1)});
            Reset();
            return;
        case State::String:
            // Swallowed to its terminator however long; a string that never ends is cut by the ESC timeout.
            if (byte == 0x07) {
                Reset();
            } else if (byte == 0x1B) {
                state_ = State::StringEscape;
            }
            return;
        case State::StringEscape:
            Reset();
            if (byte == '\\') return;
            state_ = State::Escape;
            length_ = 1;
            Feed(byte, out);
            return;
        case State::Text:
            if ((byte & 0xC0) == 0x80) {
                held_[heldLength_++] = byte;
                if (heldLength_ == heldNeeded_) {
                    TypeLatinBase(DecodeUtf8(std::string_view(reinterpret_cast<const char*>(held_.data()),
                                                              heldLength_)),
                                  out);
                    Reset();
                }
                return;
            }
            TypeHeldAsCp437(out);
            Reset();
            break;
        case State::Skip:
            if (IsFinal(byte) || byte == 0x1B) {
                Reset();
                if (byte == 0x1B) break;
            }
            return;
    }

    // Ground.
    length_ = 0;
    if (byte == 0x1B) {
        state_ = State::Escape;
        length_ = 1;
        return;
    }
    if (byte == 0x7F && delIsDelete_) {
        out.push_back({KeyAction::Key, keys::Delete});
        return;
    }
    for (const ControlKey& c : ControlKeys) {
        if (c.byte == byte) {
            out.push_back(c.key);
            return;
        }
    }
    if (byte > 0x20 && byte < 0x7F) out.push_back({KeyAction::Key, keys::Char(byte)});
    if (byte >= 0xC2 && byte <= 0xF4) {
        // A UTF-8 lead byte, or a code page 437 character the next byte tells apart.
        state_ = State::Text;
        held_[0] = byte;
        heldLength_ = 1;
        heldNeeded_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    } else if (byte >= 0x80) {
        held_[0] = byte;
        heldLength_ = 1;
        TypeHeldAsCp437(out);
    }
    // Other control bytes are ignored.
}

void KeyDecoder::Finish(uint8_t finalByte, std::vector<DecodedKey>& out) {
    if (privateMarker_ || intermediate_) return;
    // CTerm's Insert: CSI @ with no number (rxvt's CSI n @ is a Ctrl-Shift key below).
    if (!ss3_ && finalByte == '@' && firstParam_ < 0 && paramIndex_ == 0) {
        out.push_back({KeyAction::Key, keys::Insert});
        return;
    }
    if (!ss3_ && (finalByte == '~' || finalByte == '^' || finalByte == '@')) {
        for (const NumberedKey& k : TildeKeys) {
            if (k.number == firstParam_) {
                out.push_back({KeyAction::Key, k.word});
                return;
            }
        }
        return;
    }
    // Letter keys carry no number, or 1 followed by a modifier (SS3 puts the modifier first).
    if (!ss3_ && (firstParam_ > 1 || finalByte == 'M')) return;
    for (const LetterKey& k : LetterKeys) {
        if (k.finalByte == finalByte) {
            out.push_back({KeyAction::Key, k.word});
            return;
        }
    }
}

void KeyDecoder::Expire(std::vector<DecodedKey>& out) {
    if (state_ == State::Escape) out.push_back({KeyAction::Key, keys::Esc});
    if (state_ == State::Csi && firstParam_ == 1 && paramIndex_ == 0 && !privateMarker_ && !intermediate_)
        out.push_back({KeyAction::Key, keys::Function(1)});
    if (state_ == State::Text) TypeHeldAsCp437(out);
    Reset();
}

}  // namespace platform::terminal
