// The ejection seat of an aircraft, as far as the aircraft's own modules need it.
#pragma once

#include <cstdint>

struct Model;

struct EjectionSeat {
  Model* seat;
  Model* shadow;
  int32_t state;  // 0 in the aircraft; 1.. the ejection's stages
  int32_t timer;
};

// Creation, when the type has a seat model: 1 on success.
int32_t InitEjectionSeat(EjectionSeat* seat, Model* seatModel, Model* shadowModel);
// Once per step while ejected.
void UpdateEjectionSeat(EjectionSeat* seat);
