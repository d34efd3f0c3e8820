// Airbase structures: the control tower (TOWR), buildings (BLDG) and flow stations (FLOW). They
// are fixed objects of the theatre map that a mission turns into units: the unit takes the map
// object named by its kind and number ("BLDG00" with number 7 is the object BLDG07) as its model,
// keeps a small record, runs a reduced command program and is destroyed by a blast of more than
// a third of its model's radius (any blast when it is fragile). A destroyed flow station is
// replaced by its wreck and a growing fire.
#pragma once

#include <cstdint>

struct Model;
struct UnitRecord;

// StructureState flags.
constexpr uint8_t kStructureDestroyed = 0x01;
constexpr uint8_t kStructureWaitedFor = 0x02;  // waited for by the program; nothing sets it
constexpr uint8_t kStructureReported = 0x04;
constexpr uint8_t kStructureBurning = 0x10;    // the fire model is in place (flow station)
constexpr uint8_t kStructureFragile = 0x20;
constexpr uint8_t kStructureScored = 0x40;

// The fire column grows until its radius reaches this.
constexpr int32_t kStructureFireMaxRadius = 2400000;

struct StructureState {
  uint8_t flags;
  // Success points (positive) or failure points (negative) of its destruction. Scores of the
  // start program are bytes 0..255, so they need more than a signed byte.
  int16_t scoreValue;
  uint16_t nearCursor;  // unit search of the "unit near" wait
  int32_t waitUntil;    // end step of a timed wait; 0 when none is armed
  Model* model;
  Model* watchObject;   // cached lookups of the "inside" wait
  Model* watchArea;
};

// Finds the numbered map object (`objectName` with the unit's number written over its digits),
// makes it the unit's model and runs the start program; null when the object does not exist.
// The record is freed with FreeBlock.
StructureState* CreateStructure(UnitRecord* unit, const char* objectName);
// A structure is fragile by its model's target class (the group of its root polygon).
void MarkFragileStructure(StructureState* state, const Model* model);
// Counts the destruction once, and its score once.
void StructureDestroyed(StructureState* state);
