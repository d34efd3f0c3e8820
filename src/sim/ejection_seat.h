// The ejection seat of an aircraft: fired out by its rocket, it turns upright, opens its
// parachute, drifts down with the wind and lands (or sinks in water). It moves inside its
// aircraft's think (and its wreck's) while the aircraft's ejected flag is set.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct VertexSet;
struct ModelVertex;

constexpr int32_t kParachuteVertexMax = 39;
constexpr int32_t kSeatGroupSeat = 101;
constexpr int32_t kSeatGroupParachute = 102;
constexpr int32_t kSeatGroupRocket = 103;

// Seat states.
constexpr int16_t kSeatInAircraft = 0;
constexpr int16_t kSeatRocket = 1;
constexpr int16_t kSeatTurningUpright = 2;
constexpr int16_t kSeatParachuteOpening = 3;
constexpr int16_t kSeatDescending = 4;
constexpr int16_t kSeatLanding = 5;
constexpr int16_t kSeatDown = 6;

struct EjectionSeat {
  int16_t timer;
  int16_t state;
  int16_t parachuteCount;
  uint16_t parachute[kParachuteVertexMax];  // vertex indices of group 102 on the last level
  Vector3 velocity;                          // world units per step
  Vector3 thrust;                            // 1/256 units per step per step; state 2: wanted roll, pitch
  Vector3 position;
  Angles3 angles;
  VertexSet* vertices;  // of the seat model's last detail level
  Model* seat;
  Model* shadow;
  Model* lastLevel;     // the seat model's last detail level (carries the parachute)
  bool inWater;         // came down in water: gone, and never lands
};

// Keeps both models (a missing seat model: 0), hides the shadow, lists the parachute vertices and
// gives the last detail level private vertices; returns the result of that.
int32_t InitEjectionSeat(EjectionSeat* seat, Model* seatModel, Model* shadowModel);
// Fires the seat from `point` with the aircraft's angles and velocity.
void StartEjection(EjectionSeat* seat, const Vector3& point, const Angles3& angles,
                   const Vector3& velocity);
// Once per step while ejected.
void UpdateEjectionSeat(EjectionSeat* seat);
// The listed vertices' x and z set to the stored ones' x scale / 256.
void ScaleParachute(ModelVertex* vertices, const ModelVertex* original, int32_t scale,
                    const uint16_t* list, int32_t count);
