// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The VGA's picture of 80x25 text mode: 720x400 dots, 9x16 cells. The attribute controller turns a
// cell's colour (0-15) into a DAC index, the DAC into 6-bit red, green, blue; the ninth dot column
// repeats the eighth for the line-drawing codes C0h-DFh; attribute bit 7 blinks the foreground.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pc.h"
#include "platform/vga.h"

namespace platform {

inline constexpr int FrameWidth = Columns * CellWidth;                      // 720
inline constexpr int FrameHeight = Rows * CellHeight;                       // 400
inline constexpr size_t FrameBytes = size_t{FrameWidth} * FrameHeight * 3;  // RGB, top row first

// Draws the visible page of pc as the VGA shows it at pc.frame into rgb (FrameBytes).
void RenderFrame(const Pc& pc, std::span<uint8_t, FrameBytes> rgb);
// The same at another frame of the blink counter (a display drawing while the program sleeps).
void RenderFrame(const Pc& pc, uint64_t frame, std::span<uint8_t, FrameBytes> rgb);

}  // namespace platform
