// The control frame: the player's input of one simulation step, the only way the flight's input
// reaches the simulation. The live loops log one frame per step (run-length coded by the repeat
// count) in the flight record, and a replay feeds the logged frames back.
#pragma once

#include <cstdint>

struct ControlFrame {
  uint8_t repeat;   // the log entry stands for repeat + 1 consecutive steps; kept by the log
  uint8_t command;  // 0 none; 1..102 flight controls; 103..154 in-flight commands; 155 end of flight
  int8_t stickX;    // -127..127, positive to the right
  int8_t stickY;    // -127..127, negative forward
};
static_assert(sizeof(ControlFrame) == 4);

constexpr uint8_t kControlCommandEndOfFlight = 155;

// A stored log entry is the frame's four bytes taken as one 32-bit word of a little-endian
// machine (repeat in the low byte), written big-endian: the file holds stick y, stick x, command,
// repeat count.
inline uint32_t ControlFrameToWord(const ControlFrame& frame) {
  return uint32_t(uint8_t(frame.stickY)) << 24 | uint32_t(uint8_t(frame.stickX)) << 16 |
         uint32_t(frame.command) << 8 | uint32_t(frame.repeat);
}
inline ControlFrame ControlFrameFromWord(uint32_t word) {
  return ControlFrame{uint8_t(word), uint8_t(word >> 8), int8_t(uint8_t(word >> 16)),
                      int8_t(uint8_t(word >> 24))};
}
