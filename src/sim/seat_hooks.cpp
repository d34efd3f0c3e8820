// Stand-in for the ejection seat: the models are kept, the seat never leaves the aircraft.
#include "sim/seat_hooks.h"

int32_t InitEjectionSeat(EjectionSeat* seat, Model* seatModel, Model* shadowModel) {
  seat->seat = seatModel;
  seat->shadow = shadowModel;
  return 1;
}
void UpdateEjectionSeat(EjectionSeat*) {}
