// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace platform {

uint8_t AttributeToDacIndex(uint8_t colour) {
    static constexpr uint8_t Map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    return Map[colour & 15];
}

uint8_t* TextMemory(uint16_t segment) {
    Pc& pc = ThePc();
    return segment == MonoTextSegment ? pc.monoText.data() : pc.colourText.data();
}

const TextPage& VisiblePage(const Pc& pc) {
    return pc.videoMode == 7 ? pc.monoText : pc.colourText;
}

void OutPort(uint16_t port, uint8_t value) {
    Pc& pc = ThePc();
    switch (port) {
        case 0x3C7:
            pc.dacReadIndex = value;
            pc.dacReadComponent = 0;
            break;
        case 0x3C8:
            pc.dacWriteIndex = value;
            pc.dacWriteComponent = 0;
            break;
        case 0x3C9:
            pc.dac[pc.dacWriteIndex * 3 + pc.dacWriteComponent] = value & 63;
            if (++pc.dacWriteComponent == 3) {
                pc.dacWriteComponent = 0;
                ++pc.dacWriteIndex;  // wraps at 256 like the hardware
            }
            break;
        default:
            break;
    }
}

uint8_t InPort(uint16_t port) {
    Pc& pc = ThePc();
    switch (port) {
        case 0x3C9: {
            const uint8_t v = pc.dac[pc.dacReadIndex * 3 + pc.dacReadComponent];
            if (++pc.dacReadComponent == 3) {
                pc.dacReadComponent = 0;
                ++pc.dacReadIndex;
            }
            return v;
        }
        case 0x3DA: {
            // Bit 3: vertical retrace, the first ~1/16 of each frame period.
            const uint64_t inFrame = pc.elapsedUs % FrameMicroseconds;
            return inFrame < FrameMicroseconds / 16 ? 0x08 : 0x00;
        }
        default:
            return 0xFF;
    }
}

uint8_t BiosVideoMode() {
    return ThePc().videoMode;
}

void BiosSetVideoMode(uint8_t mode) {
    Pc& pc = ThePc();
    pc.videoMode = (mode & 0x7F) == 7 ? 7 : 3;
    pc.font = StandardFont();
    pc.loadedGlyphs.reset();
    pc.dac = StandardDac();
    pc.cursor = CursorState{};
    if (!(mode & 0x80)) {
        TextPage& page = pc.videoMode == 7 ? pc.monoText : pc.colourText;
        for (size_t i = 0; i < page.size(); i += 2) {
            page[i] = 0x20;
            page[i + 1] = 0x07;
        }
    }
}

void BiosSetCursorShape(uint8_t startLine, uint8_t endLine) {
    ThePc().cursor.startLine = startLine;
    ThePc().cursor.endLine = endLine;
}

void BiosGetCursor(uint8_t& startLine, uint8_t& endLine, uint8_t& column, uint8_t& row) {
    const CursorState& c = ThePc().cursor;
    startLine = c.startLine;
    endLine = c.endLine;
    column = c.column;
    row = c.row;
}

void BiosSetCursorPosition(uint8_t column, uint8_t row) {
    ThePc().cursor.column = column;
    ThePc().cursor.row = row;
}

namespace {

void Scroll(int lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, bool up) {
    uint8_t* page = TextMemory(ThePc().videoMode == 7 ? MonoTextSegment : ColourTextSegment);
    if (bottom >= Rows) bottom = Rows - 1;
    if (right >= Columns) right = Columns - 1;
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    const auto cell = [&](int col, int row) { return page + (row * Columns + col) * 2; };
    for (int i = 0; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        const int from = up ? row + lines : row - lines;
        for (int col = left; col <= right; ++col) {
            uint8_t* dst = cell(col, row);
            if (i < height - lines) {
                std::memcpy(dst, cell(col, from), 2);
            } else {
                dst[0] = 0x20;
                dst[1] = attribute;
            }
        }
    }
}

}  // namespace

void BiosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) {
    Scroll(lines, attribute, top, left, bottom, right, true);
}

void BiosScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
    Scroll(lines, attribute, top, left, bottom, right, false);
}

void BiosLoadFont(uint16_t firstCode, uint16_t count, const uint8_t* bitmaps) {
    Pc& pc = ThePc();
    for (uint16_t i = 0; i < count && firstCode + i < 256; ++i) {
        std::memcpy(pc.font[firstCode + i].data(), bitmaps + i * 16, 16);
        pc.loadedGlyphs.set(firstCode + i);
    }
}

void BiosWaitMicroseconds(uint32_t us) {
    Pc& pc = ThePc();
    machine::Delay(pc, us);
}

bool PushKey(uint16_t biosWord) {
    return ThePc().keys.Push(biosWord);
}

bool KeyBufferEmpty() {
    return ThePc().keys.Empty();
}

void ClearKeyBuffer() {
    ThePc().keys.Clear();
}

bool DosKeyAvailable(KeyWait how) {
    Pc& pc = ThePc();
    if (pc.pendingScanCode >= 0) return true;
    if (KeyBufferEmpty()) {
        if (how == KeyWait::Poll) ++pc.emptyPolls;
        machine::PumpKeys(pc, how);
    }
    if (KeyBufferEmpty()) return false;
    pc.emptyPolls = 0;
    return true;
}

uint8_t DosReadKey() {
    Pc& pc = ThePc();
    if (pc.pendingScanCode >= 0) {
        const auto scan = static_cast<uint8_t>(pc.pendingScanCode);
        pc.pendingScanCode = -1;
        return scan;
    }
    while (KeyBufferEmpty()) machine::PumpKeys(pc, KeyWait::Read);
    pc.emptyPolls = 0;
    const uint16_t word = pc.keys.Pop();
    const auto character = static_cast<uint8_t>(word & 0xFF);
    if (character == 0 || character == 0xE0) {
        if ((word >> 8) != 0 && character == 0) {
            pc.pendingScanCode = word >> 8;
            return 0;
        }
    }
    return character;
}

void DosFlushPending() {
    ThePc().pendingScanCode = -1;
}

void WaitVerticalRetrace() {
    Pc& pc = ThePc();
    machine::WaitRetrace(pc);
}

void DelayMilliseconds(uint32_t ms) {
    Pc& pc = ThePc();
    machine::Delay(pc, ms * 1000);
}

void SpeakerTone(uint16_t hz, uint32_t ms) {
    Pc& pc = ThePc();
    ++pc.beepCount;
    pc.lastToneHz = hz;
    pc.lastToneMs = ms;
    machine::Tone(pc, hz, ms);
}

}  // namespace platform
