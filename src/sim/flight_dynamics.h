// The flight model: one aircraft moved by one simulation step, in integer arithmetic (three
// values are computed in double precision and truncated towards zero: the effective speed, the
// low-speed roll demand and the horizontal speed). Ground contact decides lift-off, touchdown,
// catapult and arresting wire, bumps, skids, gear collapse and crashes.
//
// Every replay repeats these steps exactly, so their arithmetic is fixed: products that could
// leave 32 bits are taken in 64 bits and the results are what 32-bit arithmetic gives for the
// values a flight reaches.
#pragma once

#include <cstdint>

struct AircraftState;
struct Model;

void FlightDynamics(AircraftState* state);
// The flight model's chase byte of an aircraft's main model (0 for any other model): how far the
// flight path points from the drawn nose, in 64ths of a binary angle.
int32_t GetChaseHeadingByte(const Model* model);
void GroundContact(AircraftState* state);

// Sound numbers the flight model plays for the player.
constexpr int32_t kSoundTouch = 10;
constexpr int32_t kSoundBump = 11;
constexpr int32_t kSoundScrape = 12;
constexpr int32_t kSoundCatapult = 24;
constexpr int32_t kSoundWheels = 27;
constexpr int32_t kSoundSpray = 28;

// The rolling drag of a surface kind (wire and catapult aside).
int32_t SurfaceRollingDrag(int32_t surface);
// The grip limit of the nose-wheel steering on a surface kind.
int32_t SurfaceGripLimit(int32_t surface);
